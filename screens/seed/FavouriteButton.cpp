/*
 * Asks the service to add or remove a seed and touches the favourites file only after the service
 * agrees. The constructor reads the file once to choose the look and the tap action. Either
 * request then runs startWaiting, sends, and calls stopWaiting in the answer before it looks at
 * the outcome. On success showPlain swaps the button for a picture, so m_button is null from then
 * on.
 */
#include "screens/seed/FavouriteButton.hpp"

#include "data/FavouritesFile.hpp"
#include "platform/display/Image.hpp"
#include "platform/engine/Engine.hpp"
#include "platform/native/Alerts.hpp"
#include "platform/net/Transport.hpp"
#include "platform/widgets/ActivityIndicator.hpp"
#include "platform/widgets/Button.hpp"
#include "service/ScriptAnswers.hpp"
#include "state/AppContext.hpp"
#include "state/AppState.hpp"

namespace wk {

FavouriteButton::FavouriteButton(SeedPageContext page)
    : m_page(page)
{
    const SeedRow& row = *m_page.seed.row;
    bool favourite =
        isFavourite(m_page.app.folders.documents, m_page.seed.platform, row.version, std::to_string(row.id));
    ButtonLook look = favourite ? ButtonLook{{"buttons/heart.png"}, {"buttons/heartPressed.png"}}
                                : ButtonLook{{"buttons/addFavourite.png"}, {"buttons/addFavouritePressed.png"}};
    m_button = &add<Button>(m_page.app.engine, look);
    // The state is captured by value and not read again. That holds because a successful change
    // takes this button away.
    m_button->onTap = [this, favourite] { favourite ? askToRemove() : addToFavourites(); };
}

FavouriteRecord FavouriteButton::favourite() const
{
    const SeedRow& row = *m_page.seed.row;
    // Adding and removing both use this record, so a removal names the seed by the same fields as
    // the addition did.
    return {0, m_page.seed.platform, std::to_string(row.id), row.version, row.header, row.seed};
}

void FavouriteButton::addToFavourites()
{
    startWaiting("buttons/addFavouriteDisabled.png");
    const SeedRow& row = *m_page.seed.row;
    const AppContext& app = m_page.app;
    std::string url =
        seedscript::addFav(app.settings.serviceBaseUrl, row.id, m_page.seed.platform, app.state.udid, row.version);
    app.engine.transport().send(
        m_page.visit, HttpRequest{HttpRequest::Method::Get, url, {}}, [this](const HttpResponse& response) {
            // Must come before the outcome is handled: a failure needs the button enabled again,
            // and after showPlain there is no m_button left to enable.
            stopWaiting();
            // A favourite is one only once both the service and the file hold it.
            if (!seedscript::favouriteRecorded(response) || !addFavourite(m_page.app.folders.documents, favourite())) {
                // When the service refuses, the || above stops before addFavourite and the file is
                // left as it was.
                m_page.app.alerts.show(m_page.visit, "", kNotAdded, {"Ok"});
                return;
            }
            showPlain("buttons/heart.png");
            m_page.app.alerts.show(m_page.visit, "", kAdded, {"Ok"});
        });
}

void FavouriteButton::askToRemove()
{
    m_page.app.alerts.show(m_page.visit, "", kRemoveQuestion, {"Cancel", "Yes"}, [this](AlertResult result) {
        // Buttons count from 0 in the order of the list, so 1 is "Yes"; "Cancel" changes nothing.
        if (result.button == 1)
            removeFromFavourites();
    });
}

void FavouriteButton::removeFromFavourites()
{
    startWaiting("buttons/heartDisabled.png");
    const AppContext& app = m_page.app;
    const SeedRow& row = *m_page.seed.row;
    std::string url =
        seedscript::removeFav(app.settings.serviceBaseUrl, row.id, m_page.seed.platform, app.state.udid, row.version);
    app.engine.transport().send(m_page.visit, HttpRequest{HttpRequest::Method::Get, url, {}},
                                [this](const HttpResponse& response) {
                                    stopWaiting();
                                    // Taken out of the file only once the service let it go, so both still agree
                                    // when either fails.
                                    if (!seedscript::favouriteRemoved(response) ||
                                        !removeFavourite(m_page.app.folders.documents, favourite())) {
                                        m_page.app.alerts.show(m_page.visit, "", kNotRemoved, {"Ok"});
                                        return;
                                    }
                                    showPlain("buttons/addFavourite.png");
                                });
}

void FavouriteButton::startWaiting(const char* cover)
{
    Engine& engine = m_page.app.engine;
    // Disabled while the request runs, so a second tap cannot send another one and overwrite
    // m_waiting.
    m_button->setEnabled(false);
    m_waiting = &add<Group>();
    m_waiting->add<Image>(engine.images(), ImageSource{cover});
    auto& spinner = m_waiting->add<ActivityIndicator>(engine, ActivityIndicator::kNaturalSize * 0.6f, 0.8f);
    spinner.setAnchor(0.5f, 0.5f);
    // The anchor is the spinner's middle, so this centres it at (22, 15).
    spinner.setPosition(kWidth / 2, kHeight / 2);
}

void FavouriteButton::stopWaiting()
{
    // Dereferences m_waiting, so each call needs a startWaiting before it.
    remove(*m_waiting);
    m_waiting = nullptr;
    m_button->setEnabled(true);
}

void FavouriteButton::showPlain(const char* picture)
{
    // Not from inside the button's own tap.
    Button* old = m_button;
    m_button = nullptr;
    // The button leaves the group at once, while its destruction is left to the engine.
    m_page.app.engine.destroyLater(take(*old));
    // The picture takes no touches, which leaves the control inert from here on.
    add<Image>(m_page.app.engine.images(), ImageSource{picture}).hitTestable = false;
}

} // namespace wk
