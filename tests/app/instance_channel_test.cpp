// SPDX-License-Identifier: GPL-3.0-or-later
// What a second copy sends the running one, what the running one accepts, and when the second copy
// falls back to the refusal. (The running copy's listening end is tested with the window.)
#include "app/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QFile>
#include <cstring>
#include <memory>
#include <string>

#include "app/open_request.h"
#include "app/single_instance.h"
#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace tarnwick {
namespace {

using testing::TempDir;
using State = OpenRequestReading::State;

// Builds request bytes by hand so cases can hold what EncodeOpenRequest refuses: the magic, each
// name with a zero after it, and one more zero ending the list, so {"/a"} gives the magic then
// "/a\0\0".
QByteArray Request(std::initializer_list<const char*> names) {
  QByteArray bytes(kOpenRequestMagic, kOpenRequestMagicSize);
  for (const char* name : names) bytes.append(name, static_cast<qsizetype>(std::strlen(name))).append('\0');
  return bytes.append('\0');
}

TEST(OpenRequest, NamesGoThroughInOrder) {
  const QStringList names = {QStringLiteral("/music/b side.mp3"), QStringLiteral("/music/a.mp3"),
                             QStringLiteral("/music/Ünïcode & more.mp3"), QStringLiteral("/music/folder")};
  const QByteArray request = EncodeOpenRequest(names);
  const OpenRequestReading reading = ReadOpenRequest(request);
  ASSERT_EQ(reading.state, State::Complete);
  EXPECT_EQ(reading.names, names);
  // Arriving in pieces: nothing is taken until the list's end is there.
  for (qsizetype cut = 0; cut < request.size(); ++cut) {
    EXPECT_EQ(ReadOpenRequest(request.left(cut)).state, State::Incomplete) << cut;
  }
}

TEST(OpenRequest, AnythingButAListOfAbsoluteNamesIsRefused) {
  // A slash plus kMaxForwardedNameBytes - 1 letters is exactly the limit; tooLong is one byte
  // over.
  const QByteArray longest = "/" + QByteArray(kMaxForwardedNameBytes - 1, 'a');
  const QByteArray tooLong = longest + "a";
  struct Case {
    const char* what;
    QByteArray bytes;
    State expected;
  } cases[] = {
      {"the longest name", Request({longest.constData()}), State::Complete},
      {"no names", Request({}), State::Invalid},
      {"a relative name", Request({"/a.mp3", "b.mp3"}), State::Invalid},
      {"a name over the path limit", Request({tooLong.constData()}), State::Invalid},
      {"another start", QByteArray("GET / HTTP/1.0\r\n\r\n"), State::Invalid},
      {"a start that only looks alike", QByteArray("TWKOPEN2/a.mp3\0\0", 16), State::Invalid},
      {"a name after the end", Request({"/a.mp3"}) + QByteArray("/b.mp3\0", 7), State::Invalid},
      {"unfinished bytes after the end: never taken", Request({"/a.mp3"}) + "/b", State::Incomplete},
      {"a second list after the end", Request({"/a.mp3"}) + QByteArray("/b.mp3\0\0", 8), State::Invalid},
      {"more than the bound", QByteArray(kOpenRequestMagic) + QByteArray(kMaxOpenRequestBytes, '/'), State::Invalid},
  };
  // A finished name after the list's end is Invalid, while unfinished bytes there stay Incomplete.
  for (const Case& c : cases) EXPECT_EQ(ReadOpenRequest(c.bytes).state, c.expected) << c.what;
}

TEST(OpenRequest, OnlyWhatTheOtherEndAcceptsIsSent) {
  // Encoding returns an empty array for every list the reader would refuse: none, a relative name,
  // or a name of kMaxForwardedNameBytes + 1 bytes.
  EXPECT_TRUE(EncodeOpenRequest({}).isEmpty());
  EXPECT_TRUE(EncodeOpenRequest({QStringLiteral("/a.mp3"), QStringLiteral("relative.mp3")}).isEmpty());
  EXPECT_TRUE(EncodeOpenRequest({QLatin1Char('/') + QString(kMaxForwardedNameBytes, QLatin1Char('a'))}).isEmpty());
  // Many names that are each fine but together exceed the bound.
  EXPECT_TRUE(EncodeOpenRequest(
                  QStringList(kMaxOpenRequestBytes / 2000 + 1, QLatin1Char('/') + QString(2000, QLatin1Char('x'))))
                  .isEmpty());
}

TEST(OpenRequest, RelativeNamesFollowTheSecondCopysFolder) {
  // "." resolves to the base folder itself, and ".." and "." parts are collapsed, so
  // "../rock/./loud.mp3" becomes "/home/user/rock/loud.mp3".
  const QStringList absolute =
      AbsoluteNames({QStringLiteral("song.mp3"), QStringLiteral("sub/other.mp3"), QStringLiteral("/elsewhere/x.mp3"),
                     QStringLiteral("."), QStringLiteral("../rock/./loud.mp3")},
                    QStringLiteral("/home/user/music"));
  EXPECT_EQ(absolute, QStringList({QStringLiteral("/home/user/music/song.mp3"),
                                   QStringLiteral("/home/user/music/sub/other.mp3"), QStringLiteral("/elsewhere/x.mp3"),
                                   QStringLiteral("/home/user/music"), QStringLiteral("/home/user/rock/loud.mp3")}));
}

TEST(InstanceFolder, OnlyAFolderNoOneElseMayEnterIsPrivate) {
  TempDir dir;
  const std::string folder = (dir / "run").string();
  // chmod sets each mode exactly, whatever umask did to mkdir's mode.
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  struct Case {
    mode_t mode;
    bool isPrivate;
  } cases[] = {{0700, true}, {0500, true}, {0750, false}, {0705, false}, {0770, false}, {0777, false}};
  for (const Case& c : cases) {
    ASSERT_EQ(chmod(folder.c_str(), c.mode), 0);
    EXPECT_EQ(IsPrivateFolder(folder), c.isPrivate) << std::oct << c.mode;
  }
  testing::WriteBytes(dir / "file", {});
  chmod((dir / "file").c_str(), 0600);
  // A regular file, a missing path and an empty path are never private, even with owner-only
  // modes.
  EXPECT_FALSE(IsPrivateFolder((dir / "file").string()));
  EXPECT_FALSE(IsPrivateFolder((dir / "missing").string()));
  EXPECT_FALSE(IsPrivateFolder(""));
}

// A Unix socket at the instance socket's place that is never answered: bound and closed (what a
// crashed copy leaves), or listening but never accepting (a copy that hangs).
class SilentSocket {
 public:
  SilentSocket(const std::string& folder, bool listening) {
    // SOCK_NONBLOCK lets accept in Called return at once when no one has connected.
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = InstanceSocketPath(folder);
    // Copying at most size - 1 characters keeps the zeroed last byte as the terminator.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    bound_ = bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    if (listening) {
      // Connections wait in the backlog and are never accepted until Called looks.
      bound_ = bound_ && listen(fd_, 4) == 0;
    } else {
      // Closing after bind leaves the socket file in the folder with no one behind it.
      close(fd_);
      fd_ = -1;
    }
  }
  ~SilentSocket() {
    if (fd_ >= 0) close(fd_);
  }
  SilentSocket(const SilentSocket&) = delete;
  SilentSocket& operator=(const SilentSocket&) = delete;

  bool bound() const { return bound_; }
  // Whether anyone has connected since.
  bool Called() const {
    // For a closed socket fd_ is -1, accept fails and the result is false.
    const int connection = accept(fd_, nullptr, nullptr);
    if (connection < 0) return false;
    close(connection);
    return true;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// Every case must return false and leave exactly one message, the refusal text with its caption
// and style.
TEST(SecondCopy, RefusesWhenThereIsNothingToHandOverOrNoAnswer) {
  // A short wait keeps the test quick; the program waits kForwardTimeoutMs.
  constexpr int kWaitMs = 300;
  const QStringList files = {QStringLiteral("song.mp3")};
  struct Case {
    const char* what;
    QStringList arguments;
    enum { Nothing, Stale, Hanging } socket;
    mode_t folderMode;
  } cases[] = {
      {"no files", {}, Case::Hanging, 0700},
      {"files, nothing listens", files, Case::Nothing, 0700},
      {"files, a crashed copy's socket", files, Case::Stale, 0700},
      {"files, the running copy hangs", files, Case::Hanging, 0700},
      {"files, a folder others may enter", files, Case::Hanging, 0755},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string folder = (dir / "run").string();
    // The folder is private while the socket is bound; the case's mode is set only afterwards.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    std::unique_ptr<SilentSocket> socket;
    if (c.socket != Case::Nothing) {
      socket = std::make_unique<SilentSocket>(folder, c.socket == Case::Hanging);
      ASSERT_TRUE(socket->bound()) << c.what;
    }
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);

    testing::FakeUserPort port;
    // kWaitMs replaces the program's own wait so the hanging case ends quickly.
    EXPECT_FALSE(HandOverOrRefuse(folder, c.arguments, QStringLiteral("/music"), port, kWaitMs)) << c.what;
    ASSERT_EQ(port.messages.size(), 1u) << c.what;
    EXPECT_EQ(port.messages[0].text, kOneInstanceText);
    EXPECT_EQ(port.messages[0].caption, kOneInstanceCaption);
    EXPECT_EQ(port.messages[0].style, kOneInstanceStyle);
    // Only the hanging cases where nothing may be sent are checked: no files, or a folder others
    // may enter; the other hanging case may connect.
    if (c.socket == Case::Hanging && (c.arguments.isEmpty() || c.folderMode != 0700)) {
      EXPECT_FALSE(socket->Called()) << c.what << ": nothing may be sent";
    }
  }
}

}  // namespace
}  // namespace tarnwick
