#include "nights/Library.h"
#include "nights/LibraryLocation.h"
#include "nights/ServerPasswords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace quenda {
namespace {

struct LocationCase {
    const char* location;
    const char* shown;
    bool server;
};

TEST(LibraryLocation, IsShownWithoutItsPassword) {
    const LocationCase cases[] = {
        {"postgresql://user:secret@host:5433/db?sslmode=require", "postgresql://user@host:5433/db?sslmode=require",
         true},
        {"postgresql:///quenda?host=/tmp/x&user=postgres", "postgresql:///quenda?host=/tmp/x&user=postgres", true},
        {"postgresql:///quenda?password=pw&host=%2Ftmp%2Fx", "postgresql:///quenda?host=%2Ftmp%2Fx", true},
        {"postgres://host/db?sslmode=verify-full&password=a%40b", "postgres://host/db?sslmode=verify-full", true},
        // A password holding "@" and ":": the user part ends at the last "@".
        {"postgresql://nurse:p@ss:w@[::1]:5432/clinic", "postgresql://nurse@[::1]:5432/clinic", true},
        {"postgresql://:secret@db.clinic.example", "postgresql://db.clinic.example", true},
        {"postgresql://h1,h2:5433/db?password=", "postgresql://h1,h2:5433/db", true},
        {"postgresql://", "postgresql://", true},
        // A file is shown as it is, whatever it holds.
        {"/home/nurse/user:secret@library.sqlite", "/home/nurse/user:secret@library.sqlite", false},
        {"relative/library.sqlite", "relative/library.sqlite", false},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.location);
        EXPECT_EQ(ShownLocation(c.location), c.shown);
        EXPECT_EQ(IsServerLocation(c.location), c.server);
    }
}

// A server's URI goes to the server, never to a file of that name: one out
// of reach fails naming the server, never its password, and makes nothing.
TEST(LibraryLocation, AServerOutOfReachIsNamedWithoutItsPassword) {
    FileResult result;
    // Port 1: nothing listens there.
    const std::string uri = "postgresql://user:secret@127.0.0.1:1/db?sslmode=disable";
    EXPECT_FALSE(NightLibrary::Open(uri, result));
    EXPECT_FALSE(result);
    EXPECT_NE(result.message.find("127.0.0.1"), std::string::npos) << result.message;
    EXPECT_EQ((result.message + result.detail).find("secret"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("postgresql:"));
}

// QUENDA_LIBRARY may name either; a URI there is no file.
TEST(LibraryLocation, EnvironmentMayNameAServer) {
    const char* before = std::getenv("QUENDA_LIBRARY");
    const std::string saved = before ? before : "";
    ::setenv("QUENDA_LIBRARY", "postgresql://host/db", 1);
    EXPECT_EQ(DefaultLibraryLocation(), "postgresql://host/db");
    EXPECT_EQ(DefaultLibraryFile().filename(), "library.sqlite");
    ::setenv("QUENDA_LIBRARY", "/tmp/elsewhere.sqlite", 1);
    EXPECT_EQ(DefaultLibraryLocation(), "/tmp/elsewhere.sqlite");
    if (before) {
        ::setenv("QUENDA_LIBRARY", saved.c_str(), 1);
    } else {
        ::unsetenv("QUENDA_LIBRARY");
    }
}

// What the user typed is kept per account for every prompt the one owner
// makes (each window makes its own); a cancel is not kept, and a refusal
// forgets that account's alone.
TEST(ServerPasswords, AskOncePerAccountUntilTheServerRefuses) {
    ServerPasswords passwords;
    std::vector<std::string> asked;
    std::optional<std::string> typed;
    const auto user = [&] {
        return PasswordPrompt{[&](const PasswordRequest& request) {
            asked.push_back(request.account);
            return typed;
        }};
    };
    const PasswordPrompt window = passwords.Remembering(user()), other = passwords.Remembering(user());
    const PasswordRequest alice{"db", "alice"}, bob{"db", "bob"};
    EXPECT_EQ(window.ask(alice), std::nullopt);
    typed = "a";
    EXPECT_EQ(window.ask(alice), "a");
    EXPECT_EQ(other.ask(alice), "a");
    typed = "b";
    EXPECT_EQ(other.ask(bob), "b");
    window.refused(alice);
    EXPECT_EQ(other.ask(alice), "b");
    EXPECT_EQ(window.ask(bob), "b");
    EXPECT_EQ(asked, (std::vector<std::string>{"alice", "alice", "bob", "alice"}));
}

}  // namespace
}  // namespace quenda
