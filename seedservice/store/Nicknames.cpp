#include "seedservice/core/Limits.hpp"
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {

Result<std::optional<std::string>> SqliteStore::nickname(const std::string& udid)
{
    return read<std::optional<std::string>>("read nickname", [&](Connection& connection) {
        auto query = connection.prepared("SELECT nickname FROM nicknames WHERE udid = ?");
        query->bind(1, udid);
        return query->executeStep() ? std::optional<std::string>(query->getColumn(0).getString()) : std::nullopt;
    });
}

Result<NicknameOutcome> SqliteStore::claimNickname(const std::string& udid, const std::string& nickname)
{
    return write<NicknameOutcome>("claim nickname", [&](Connection& connection) {
        // A name stays with the first device that used it, even after that device moves to another one,
        // so nobody can take over a name others know from its comments; but a device holds only its
        // last few names, so one device cannot take them all.
        auto owner = connection.prepared("SELECT udid FROM nickname_owners WHERE nickname = ?");
        owner->bind(1, nickname);
        if (owner->executeStep() && owner->getColumn(0).getString() != udid)
            return NicknameOutcome::Taken;
        // Claiming a name again counts as claiming it anew, so the names a device gives up are those it
        // has not used for longest, and never the one it goes by.
        auto reserve = connection.prepared(
            "INSERT INTO nickname_owners(nickname, udid, claimed)"
            " VALUES(?1, ?2, (SELECT COALESCE(MAX(claimed), 0) + 1 FROM nickname_owners WHERE udid = ?2))"
            " ON CONFLICT(nickname) DO UPDATE SET claimed = excluded.claimed");
        reserve->bind(1, nickname);
        reserve->bind(2, udid);
        reserve->exec();
        auto release = connection.prepared("DELETE FROM nickname_owners WHERE udid = ? AND nickname NOT IN"
                                           " (SELECT nickname FROM nickname_owners WHERE udid = ?"
                                           " ORDER BY claimed DESC LIMIT ?)");
        release->bind(1, udid);
        release->bind(2, udid);
        release->bind(3, kMaxNicknamesPerDevice);
        release->exec();
        auto upsert = connection.prepared("INSERT INTO nicknames(udid, nickname) VALUES(?, ?)"
                                          " ON CONFLICT(udid) DO UPDATE SET nickname = excluded.nickname");
        upsert->bind(1, udid);
        upsert->bind(2, nickname);
        upsert->exec();
        return NicknameOutcome::Claimed;
    });
}

} // namespace seedservice
