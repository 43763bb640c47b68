/*
 * Keeps a device's push token and its pictures setting in two tables, both keyed by udid. Each
 * setter inserts or overwrites in one statement, so neither needs the device to be known
 * beforehand.
 */
#include "seedservice/store/StoreParts.hpp"

namespace seedservice {

Status SqliteStore::registerDevice(const std::string& udid, const std::string& pushToken)
{
    return statusOf(write<bool>("register device", [&](Connection& connection) {
        // Registering again with an unchanged token still moves the registered time to now. The
        // conflict branch updates the existing row in place, so only these two columns change.
        auto upsert =
            connection.prepared("INSERT INTO devices(udid, pushtoken, registered) VALUES(?, ?, CURRENT_TIMESTAMP)"
                                " ON CONFLICT(udid) DO UPDATE SET pushtoken = excluded.pushtoken,"
                                " registered = excluded.registered");
        upsert->bind(1, udid);
        upsert->bind(2, pushToken);
        upsert->exec();
        return true;
    }));
}

Status SqliteStore::setPicturesOff(const std::string& udid, bool off)
{
    return statusOf(write<bool>("set status", [&](Connection& connection) {
        auto upsert = connection.prepared("INSERT INTO device_status(udid, pictures_off) VALUES(?, ?)"
                                          " ON CONFLICT(udid) DO UPDATE SET pictures_off = excluded.pictures_off");
        upsert->bind(1, udid);
        upsert->bind(2, off ? 1 : 0);
        upsert->exec();
        return true;
    }));
}

Result<bool> SqliteStore::picturesOff(const std::string& udid)
{
    return read<bool>("read status", [&](Connection& connection) {
        auto query = connection.prepared("SELECT pictures_off FROM device_status WHERE udid = ?");
        query->bind(1, udid);
        // A device that never set this has no row and reads as false; the column is read only
        // after a row was found.
        return query->executeStep() && query->getColumn(0).getInt() != 0;
    });
}

} // namespace seedservice
