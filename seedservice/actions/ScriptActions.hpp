#pragma once

#include "protocol/ActionNames.hpp"
#include "seedservice/core/GenerationCache.hpp"
#include "seedservice/core/Request.hpp"
#include "seedservice/store/Store.hpp"

#include <filesystem>
#include <functional>
#include <string_view>

namespace seedservice {

class PictureBudget;
class QueryString;

// The actions of seedscript.php, chosen by the first query key, each answering in the form the app
// relies on; malformed requests get 400 with a one-line reason and change nothing.
class ScriptActions {
public:
    ScriptActions(Store& store, std::filesystem::path dataDir, PictureBudget& pictureBudget);

    // The request's query, already parsed, is what the action reads.
    Response handle(const Request& request, const QueryString& query);
    // Where the action named by the first key of the query is best answered.
    static AnswerOn answerOn(const QueryString& query);
    static bool isAction(std::string_view action)
    {
        return action == wk::protocol::action::kUploadSeed || findAction(action);
    }

private:
    using Handler = Response (ScriptActions::*)(const QueryString&);
    enum class Writes { No, Yes };
    struct Action {
        std::string_view name;
        Handler handler;
        Writes writes;
    };
    static const Action* findAction(std::string_view name);

    Response addUser(const QueryString& query);
    Response checkStat(const QueryString& query);
    Response checkSeed(const QueryString& query);
    Response uploadSeed(const Request& request, const QueryString& query);
    Response addFavourite(const QueryString& query);
    Response removeFavourite(const QueryString& query);
    Response changeFavourite(const QueryString& query, FavouriteChange change);
    Response rate(const QueryString& query);
    Response checkVotes(const QueryString& query);
    Response fetchComments(const QueryString& query);
    Response checkNick(const QueryString& query);
    Response addNick(const QueryString& query);
    Response addComment(const QueryString& query);
    Response getNews(const QueryString& query);
    Response getUserUploads(const QueryString& query);
    Response searchUploads(const QueryString& query);
    // The page from start of the upload list the key names (filterKey, searchKey); read reads it from the store.
    Response uploadsAnswer(const std::string& list, int64_t start, int pop,
                           const std::function<Result<UploadPage>()>& read);
    // The answer put together from what the store keeps, without a query, when that is current at the
    // stamp or at the generation (see Store::keptUploadPageJson); none otherwise.
    using Assemble =
        std::function<std::optional<std::string>(std::optional<uint64_t> stamp, std::optional<int64_t> generation)>;
    // A JSON answer that changes only with the store: the one kept for the key if nothing was committed
    // since it was last found current, or if it was built at the generation read now; else one assemble
    // puts together, at the stamp and then at that generation; else the one build makes, which is then kept.
    Response keptAnswer(GenerationCache<std::string>& cache, const std::string& key,
                        const std::function<Result<int64_t>()>& generationNow,
                        const std::function<Result<std::string>()>& build, const Assemble& assemble = nullptr);

    Store& m_store;
    std::filesystem::path m_dataDir;
    PictureBudget& m_pictureBudget;
    // Answers as sent, until what they show changes: building the text cost more than finding the rows.
    // getUserUploads and searchUploads per page, fetchComments per seed, getNews.
    GenerationCache<std::string> m_uploadAnswers{32u << 20};
    GenerationCache<std::string> m_commentAnswers{32u << 20};
    GenerationCache<std::string> m_newsAnswer{1u << 20};
};

} // namespace seedservice
