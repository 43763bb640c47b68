#include "seedservice/store/StoreParts.hpp"

namespace seedservice {

Result<std::optional<std::string>> Store::nickname(const std::string& udid)
{
    return read<std::optional<std::string>>("read nickname", [&](Connection& connection) {
        auto query = connection.prepared("SELECT nickname FROM nicknames WHERE udid = ?");
        query->bind(1, udid);
        return query->executeStep() ? std::optional<std::string>(query->getColumn(0).getString()) : std::nullopt;
    });
}

Result<NicknameOutcome> Store::claimNickname(const std::string& udid, const std::string& nickname)
{
    return write<NicknameOutcome>("claim nickname", [&](Connection& connection) {
        // A name stays with the first device that used it, even after that device moves to another one,
        // so nobody can take over a name others know from its comments.
        auto owner = connection.prepared("SELECT udid FROM nickname_owners WHERE nickname = ?");
        owner->bind(1, nickname);
        if (owner->executeStep() && owner->getColumn(0).getString() != udid)
            return NicknameOutcome::Taken;
        auto reserve = connection.prepared("INSERT OR IGNORE INTO nickname_owners(nickname, udid) VALUES(?, ?)");
        reserve->bind(1, nickname);
        reserve->bind(2, udid);
        reserve->exec();
        auto upsert = connection.prepared("INSERT INTO nicknames(udid, nickname) VALUES(?, ?)"
                                          " ON CONFLICT(udid) DO UPDATE SET nickname = excluded.nickname");
        upsert->bind(1, udid);
        upsert->bind(2, nickname);
        upsert->exec();
        return NicknameOutcome::Claimed;
    });
}

} // namespace seedservice
