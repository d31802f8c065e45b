// Reaching the practice's database server: the throwaway test server of
// scripts/pg.sh (Q7_PG_HOST, Q7_PG_PORT, Q7_PG_USER). Every way of not
// getting in ends in a German reason naming what to fix.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "host/base/Cp1252.h"
#include "host/db/XQPgConnection.h"
#include "host/db/XQStatus.h"

namespace {

class PgConnectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* h = getenv("Q7_PG_HOST");
        const char* p = getenv("Q7_PG_PORT");
        if (!h || !*h || !p) GTEST_SKIP() << "kein Testserver: scripts/pg.sh starten";
        host = h;
        port = p;
    }
    // A url to the test server for user and database.
    std::string Url(const std::string& user, const std::string& database,
                    const std::string& atPort = "") const {
        std::string encoded;
        for (char c : host) encoded += c == '/' ? std::string("%2F") : std::string(1, c);
        return "postgresql://" + user + "@" + encoded + ":" + (atPort.empty() ? port : atPort) +
               "/" + database;
    }
    std::string host, port;
};

TEST_F(PgConnectionTest, OpensTheServerAndSaysWhyNotOtherwise) {
    CXQPgConnection db;
    ASSERT_EQ(db.Open(Url("q7", "postgres").c_str()), XQ_OK) << db.ErrorText().GetString();
    EXPECT_GE(db.ServerVersion(), CXQPgConnection::kMinServerVersion);

    setenv("PGPASSWORD", "falsch", 1);
    const struct {
        std::string url;
        int minVersion;
        const char* reason;  // UTF-8, part of the message
    } cases[] = {
        {"postgresql://[kaputt", CXQPgConnection::kMinServerVersion, "ist ungültig"},
        {"postgresql://q7:geheim@localhost/praxis", CXQPgConnection::kMinServerVersion,
         "enthält ein Passwort"},
        {Url("q7pw", "postgres"), CXQPgConnection::kMinServerVersion,
         "Anmeldung von „q7pw“ abgelehnt"},
        {Url("q7", "gibtsnicht"), CXQPgConnection::kMinServerVersion,
         "Datenbank „gibtsnicht“ gibt es"},
        {Url("niemand", "postgres"), CXQPgConnection::kMinServerVersion,
         "Benutzer „niemand“ kennt"},
        {Url("q7", "postgres", "1"), CXQPgConnection::kMinServerVersion, "nicht erreichbar"},
        {Url("q7", "postgres"), 990000, "braucht mindestens Version 99"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db.Open(Utf8ToCp1252(c.url), c.minVersion), XQ_NODB) << c.url;
        EXPECT_FALSE(db.IsOpen()) << c.url;
        const std::string error = Cp1252ToUtf8(db.ErrorText().str());
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.url << ": " << error;
        EXPECT_EQ(error.find("geheim"), std::string::npos) << "the password shows: " << error;
    }
    setenv("PGPASSWORD", "q7geheim", 1);
    EXPECT_EQ(db.Open(Url("q7pw", "postgres").c_str()), XQ_OK) << db.ErrorText().GetString();
    unsetenv("PGPASSWORD");
}

}  // namespace
