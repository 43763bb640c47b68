/*
 * Runs a private PostgreSQL 15 server for the tests in a temporary folder, reachable only through
 * a Unix socket there. The constructor finds the programs, makes the folder, creates the data
 * directory and starts the server; at the first failure it records the reason and returns with the
 * server marked as not started. Databases and queries need a started server. Every outside program
 * goes through one helper, which switches to the postgres user when the tests run as root. The
 * destructor stops the server and then deletes the folder.
 */
#include "PostgresServer.hpp"

#include <arpa/inet.h>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::filesystem::path kBinaries = "/usr/lib/postgresql/15/bin";

// A port no one listens on now; it names the socket file, and TCP is not opened at all.
int freePort()
{
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The address leaves the port at 0, so the kernel picks a free one, and getsockname tells
    // which. If either call fails, the result stays 0.
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(probe);
    return port;
}

// Lets a folder path stand as the host of a connection URL: /tmp/wk becomes %2Ftmp%2Fwk. With bare
// slashes, the path would end the host part.
std::string percentEncoded(const std::string& text)
{
    std::string encoded;
    for (char c : text) {
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '.') {
            encoded.push_back(c);
        } else {
            // Room for the percent sign, two hex digits and the closing zero.
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
            encoded += hex;
        }
    }
    return encoded;
}

} // namespace

PostgresServer::PostgresServer()
{
    for (const char* program : {"initdb", "pg_ctl", "psql"}) {
        if (!std::filesystem::exists(kBinaries / program)) {
            m_missingBinaries = true;
            m_whyNot = "PostgreSQL 15 is not installed (no " + (kBinaries / program).string() +
                "); scripts/install-deps installs postgresql-15";
            return;
        }
    }
    // PostgreSQL refuses to run as root, so its programs are then started as the postgres user.
    m_asPostgres = geteuid() == 0;
    std::string pattern = (std::filesystem::temp_directory_path() / "wk-postgres-XXXXXX").string();
    // mkdtemp replaces the X characters in place and makes a folder only its owner may enter,
    // which is why it is handed over to the postgres user below.
    if (!mkdtemp(pattern.data())) {
        m_whyNot = "cannot make a folder for the server";
        return;
    }
    // Set only once the folder exists, so the destructor has nothing to delete before that.
    m_folder = pattern;
    if (m_asPostgres) {
        passwd* user = getpwnam("postgres");
        if (!user || chown(m_folder.c_str(), user->pw_uid, user->pw_gid) != 0) {
            m_whyNot = "running as root, and there is no postgres user to run the server as";
            return;
        }
    }
    m_port = freePort();
    std::string data = (m_folder / "data").string();
    if (!run({(kBinaries / "initdb").string(), "-D", data, "-U", "postgres", "--auth=trust", "-E", "UTF8", "--locale=C",
              "--no-sync"})) {
        m_whyNot = "initdb failed; see " + (m_folder / "log").string();
        return;
    }
    // Durable commits as in production; fsync off only spares the disk, since no test crashes the server.
    std::string options = "-k " + m_folder.string() + " -p " + std::to_string(m_port) +
        " -c listen_addresses='' -c fsync=off -c max_connections=300 -c shared_buffers=32MB";
    // With -w, pg_ctl returns only when the server accepts connections or the 60 seconds are over.
    if (!run({(kBinaries / "pg_ctl").string(), "-D", data, "-o", options, "-l", (m_folder / "server.log").string(),
              "-w", "-t", "60", "start"})) {
        m_whyNot = "the server did not start; see " + (m_folder / "server.log").string();
        return;
    }
    m_started = true;
}

PostgresServer::~PostgresServer()
{
    // An immediate stop skips the orderly shutdown, which is fine for data about to be deleted.
    // Waiting for it keeps the server from writing into the folder while it is removed.
    if (m_started)
        run({(kBinaries / "pg_ctl").string(), "-D", (m_folder / "data").string(), "-m", "immediate", "-w", "stop"});
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
}

PostgresServer& PostgresServer::shared()
{
    // Started at the first call and stopped at program exit; all callers share it.
    static PostgresServer server;
    return server;
}

std::string PostgresServer::url(const std::string& database) const
{
    return "postgresql://postgres@" + percentEncoded(m_folder.string()) + ":" + std::to_string(m_port) + "/" + database;
}

std::string PostgresServer::createDatabase(const std::string& name)
{
    // The name is not quoted, so it has to be a plain lower-case identifier: PostgreSQL would
    // create Test1 as test1, while the URL would still say Test1.
    psql("postgres", "CREATE DATABASE " + name);
    return url(name);
}

std::string PostgresServer::psql(const std::string& database, const std::string& query) const
{
    std::string output;
    // These options leave bare values, one row to a line, and skip any personal psql settings, so
    // SELECT 1 gives "1" and a newline.
    run({(kBinaries / "psql").string(), "-X", "-q", "-A", "-t", "-v", "ON_ERROR_STOP=1", "-h", m_folder.string(), "-p",
         std::to_string(m_port), "-U", "postgres", "-d", database, "-c", query},
        &output);
    return output;
}

bool PostgresServer::run(const std::vector<std::string>& arguments, std::string* output) const
{
    std::vector<std::string> command;
    if (m_asPostgres)
        command = {"runuser", "-u", "postgres", "--"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // What is read goes through a pipe; the rest into the log file, since a server started by pg_ctl
    // keeps what it was given open and a pipe would never end.
    int pipeEnds[2] = {-1, -1};
    if (output && pipe(pipeEnds) != 0)
        return false;
    int log = open((m_folder / "log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Made before forking: a child of a threaded test allocates nothing.
    std::vector<char*> argv;
    // The pointers lead into the strings of command, which must stay unchanged until the child has
    // replaced itself.
    for (const std::string& argument : command)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = fork();
    if (child == 0) {
        dup2(output ? pipeEnds[1] : log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
        if (output)
            close(pipeEnds[0]);
        // The server's own folder, which the postgres user can enter.
        if (chdir(m_folder.c_str()) != 0)
            _exit(126);
        execvp(argv[0], argv.data());
        // Reached only if the program could not be started. _exit leaves the exit handlers and
        // output buffers copied from the parent alone.
        _exit(127);
    }
    if (log >= 0)
        close(log);
    if (output) {
        // The parent has to close its own writing end, or the read below would never see the end
        // of the output.
        close(pipeEnds[1]);
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            output->append(buffer, static_cast<std::size_t>(got));
        close(pipeEnds[0]);
    }
    int status = 0;
    // Waiting comes after reading, since a child with more output than the pipe holds would block
    // and never exit.
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
