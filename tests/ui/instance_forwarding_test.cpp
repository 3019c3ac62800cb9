// SPDX-License-Identifier: GPL-3.0-or-later
// A second start with files hands them to the running window: between two real copies of the
// program, from a real second copy into a window under test, and at the socket itself (what it
// takes, what it drops, a socket left by a crashed copy).
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <thread>

#include "app/instance_channel.h"
#include "app/open_request.h"
#include "app/single_instance.h"
#include "ui/click_label.h"
#include "window_harness.h"

using tarnwick::InstanceServer;
using tarnwick::ui::testing::WindowHarness;

namespace {

const QString kFixtures = QStringLiteral(TARNWICK_FIXTURE_DIR);
const QString kProgram = QStringLiteral(TARNWICK_PROGRAM);
constexpr int kProcessWaitMs = 20000;  // a generous bound for a loaded machine, not a speed goal

QString MakePrivateFolder(const QString& path) {
  QDir().mkpath(path);
  QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  return path;
}

// What a crashed copy leaves: a socket file that nothing listens on any more.
bool LeaveStaleSocket(const std::string& folder) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string path = tarnwick::InstanceSocketPath(folder);
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  const bool bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  close(fd);
  return bound && QFile::exists(QString::fromStdString(path));
}

// Tells when a file is opened by anyone: how the test sees a separate process load it.
class OpenWatch {
 public:
  explicit OpenWatch(const QString& file) : fd_(inotify_init1(IN_NONBLOCK)) {
    if (fd_ >= 0) inotify_add_watch(fd_, QFile::encodeName(file).constData(), IN_OPEN);
  }
  ~OpenWatch() {
    if (fd_ >= 0) close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Whether the file has been opened since the watch began (asked again and again by QTRY).
  bool Opened() {
    alignas(inotify_event) char events[4096];
    while (read(fd_, events, sizeof(events)) > 0) opened_ = true;
    return opened_;
  }

 private:
  int fd_;
  bool opened_ = false;
};

}  // namespace

class InstanceForwardingTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> work_;
  QString folder_;  // data folder, lock and socket of the copies under test
  QString music_;

  QProcessEnvironment Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TARNWICK_DATA_DIR"), folder_);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), MakePrivateFolder(work_->path() + QStringLiteral("/run")));
    environment.insert(QStringLiteral("HOME"), work_->path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return environment;
  }

  std::unique_ptr<QProcess> Start(const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(Environment());
    process->setWorkingDirectory(music_);
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->start(kProgram, arguments);
    return process;
  }

  // A connection is taken once a copy listens: a left-over socket refuses it.
  static bool SomeoneListens(const QString& socketPath) {
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    const bool connected = probe.waitForConnected(100);
    probe.abort();
    return connected;
  }

  QString Song(const QString& name) {
    const QString path = music_ + QLatin1Char('/') + name;
    QFile::copy(kFixtures + QStringLiteral("/cbr96_stereo_44k.mp3"), path);
    return path;
  }

 private slots:
  void init() {
    work_ = std::make_unique<QTemporaryDir>();
    QVERIFY(work_->isValid());
    folder_ = MakePrivateFolder(work_->path() + QStringLiteral("/data"));
    music_ = work_->path() + QStringLiteral("/music");
    QDir().mkpath(music_);
  }
  void cleanup() { work_.reset(); }

  void twoRealCopiesHandOverTheFile() {
    const QString socketPath = QString::fromStdString(tarnwick::InstanceSocketPath(folder_.toStdString()));
    const QString first = Song(QStringLiteral("first.mp3"));
    const QString second = Song(QStringLiteral("second song.mp3"));
    OpenWatch firstOpened(first);
    OpenWatch secondOpened(second);
    QVERIFY(firstOpened.valid() && secondOpened.valid());

    auto running = Start({});
    QVERIFY(running->waitForStarted(kProcessWaitMs));
    QTRY_VERIFY_WITH_TIMEOUT(SomeoneListens(socketPath), kProcessWaitMs);

    // A relative name from the second copy's folder; it ends at once, with 0 and no message (a
    // message box would hold it open).
    auto another = Start({QStringLiteral("first.mp3")});
    QVERIFY(another->waitForFinished(kProcessWaitMs));
    QCOMPARE(another->exitStatus(), QProcess::NormalExit);
    QCOMPARE(another->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(firstOpened.Opened(), kProcessWaitMs);
    QCOMPARE(running->state(), QProcess::Running);

    // A crash leaves the socket behind; the next copy starts and takes hand-overs all the same.
    running->kill();
    QVERIFY(running->waitForFinished(kProcessWaitMs));
    QVERIFY(QFile::exists(socketPath));
    QVERIFY(!SomeoneListens(socketPath));
    auto next = Start({});
    QTRY_VERIFY_WITH_TIMEOUT(SomeoneListens(socketPath), kProcessWaitMs);
    QVERIFY(!secondOpened.Opened());
    auto last = Start({second});
    QVERIFY(last->waitForFinished(kProcessWaitMs));
    QCOMPARE(last->exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(secondOpened.Opened(), kProcessWaitMs);
    next->kill();
    next->waitForFinished(kProcessWaitMs);
  }

  void handedOverNamesLoadLikeADropAndRaiseTheWindow() {
    const QString song = Song(QStringLiteral("song.mp3"));
    WindowHarness window(folder_);
    QVERIFY(window.ShowAndActivate());
    // This test plays the running copy: it holds the lock and listens.
    tarnwick::SingleInstanceGuard guard(folder_.toStdString());
    QVERIFY(guard.TryAcquire() && guard.HoldsLock());
    InstanceServer server;
    QVERIFY(server.Listen(folder_.toStdString()));
    connect(&server, &InstanceServer::NamesArrived, &window.form(), &tarnwick::ui::Tmainform::OpenForwardedNames);
    window.form().showMinimized();

    auto second = Start({QStringLiteral("song.mp3")});
    QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, kProcessWaitMs);
    QCOMPARE(second->exitCode(), 0);
    QTRY_COMPARE(QString::fromStdString(window.form().Files().Current), song);
    QVERIFY(window.form().Analysis().AnalysisOk);
    QVERIFY(!window.form().isMinimized());
    QVERIFY(window.port().messages.empty());

    // A folder and a name that is no file go the way of a drop: the folder's files in multi mode...
    Song(QStringLiteral("other.mp3"));
    auto folder = Start({QStringLiteral(".")});
    QTRY_COMPARE_WITH_TIMEOUT(folder->state(), QProcess::NotRunning, kProcessWaitMs);
    QTRY_COMPARE(window.form().Files().Loaded.size(), size_t{2});
    // ...and the analysis' own error for a missing file.
    auto missing = Start({QStringLiteral("missing.mp3")});
    QTRY_COMPARE_WITH_TIMEOUT(missing->state(), QProcess::NotRunning, kProcessWaitMs);
    QCOMPARE(missing->exitCode(), 0);
    QTRY_COMPARE(window.port().messages.size(), size_t{1});
    QCOMPARE(QString::fromStdString(window.form().Files().Current), music_ + QStringLiteral("/missing.mp3"));
  }

  // Names handed over while the window cannot take them wait and load once it is free; the
  // status line says so meanwhile.
  void handedOverNamesWaitForADialogOrRunningWork() {
    const QString first = Song(QStringLiteral("first.mp3"));
    const QString second = Song(QStringLiteral("second.mp3"));
    const QString third = Song(QStringLiteral("third.mp3"));
    WindowHarness window(folder_);
    QVERIFY(window.ShowAndActivate());
    auto* status = window.form().findChild<QStatusBar*>(QStringLiteral("StatusBar"));
    QVERIFY(status != nullptr);

    // A dialog in front of the window.
    QDialog dialog(&window.form());
    dialog.setModal(true);
    dialog.show();
    QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
    window.form().OpenForwardedNames({first});
    QTest::qWait(300);
    QVERIFY(window.form().Files().Current.empty());
    QVERIFY(status->currentMessage().contains(QStringLiteral("handed over")));
    dialog.close();
    QTRY_COMPARE(QString::fromStdString(window.form().Files().Current), first);
    QVERIFY(window.form().Analysis().AnalysisOk);
    QVERIFY(status->currentMessage().isEmpty());

    // An analysis running: two hand-overs during it load together after it, as one drop would.
    bool handedOver = false;
    window.port().onProcessEvents = [&](int) {
      if (handedOver || !window.form().Processing()) return;
      handedOver = true;
      window.form().OpenForwardedNames({second});
      window.form().OpenForwardedNames({third, second});
    };
    window.form().DropFiles({first});
    window.port().onProcessEvents = nullptr;
    QVERIFY(handedOver);
    QTRY_COMPARE(window.form().Files().Loaded.size(), size_t{2});
    QCOMPARE(QString::fromStdString(window.form().Files().Loaded[0]), second);
    QCOMPARE(QString::fromStdString(window.form().Files().Loaded[1]), third);
    QVERIFY(window.port().messages.empty());
  }

  void theSocketTakesOnlyAListOfNames() {
    const std::string folder = folder_.toStdString();
    QVERIFY(LeaveStaleSocket(folder));
    InstanceServer server;
    QVERIFY(server.Listen(folder));  // over the crashed copy's socket
    QSignalSpy arrived(&server, &InstanceServer::NamesArrived);
    const QString socketPath = QString::fromStdString(tarnwick::InstanceSocketPath(folder));

    QByteArray longName(tarnwick::kMaxForwardedNameBytes + 1, 'a');
    longName[0] = '/';
    const QByteArray magic(tarnwick::kOpenRequestMagic, tarnwick::kOpenRequestMagicSize);
    struct Case {
      const char* what;
      QByteArray bytes;
      bool taken;
    } cases[] = {
        {"two names", tarnwick::EncodeOpenRequest({QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}), true},
        {"a relative name", magic + QByteArray("a.mp3\0\0", 7), false},
        {"a name over the path limit", magic + longName + QByteArray(2, '\0'), false},
        {"no names", magic + QByteArray(1, '\0'), false},
        {"another start", QByteArray("hello\n"), false},
        {"more than the bound", magic + QByteArray(tarnwick::kMaxOpenRequestBytes, '/'), false},
    };
    for (const Case& c : cases) {
      arrived.clear();
      QLocalSocket client;
      client.connectToServer(socketPath);
      QVERIFY2(client.waitForConnected(kProcessWaitMs), c.what);
      client.write(c.bytes);
      // Dropped or answered, the running copy ends the connection.
      QTRY_COMPARE_WITH_TIMEOUT(client.state(), QLocalSocket::UnconnectedState, kProcessWaitMs);
      const QByteArray answer = client.readAll();
      QCOMPARE(answer, c.taken ? QByteArray(1, tarnwick::kOpenRequestAccepted) : QByteArray());
      if (c.taken) {
        QTRY_COMPARE(arrived.size(), 1);
        QCOMPARE(arrived.front().front().toStringList(),
                 QStringList({QStringLiteral("/m/a.mp3"), QStringLiteral("/m/b.mp3")}));
      } else {
        QTest::qWait(50);
        QVERIFY2(arrived.isEmpty(), c.what);
      }
    }

    // The second copy's end against it, from a thread of its own as from another process.
    bool delivered = false;
    std::thread sender([&] { delivered = tarnwick::ForwardToRunningCopy(folder, {QStringLiteral("/m/c.mp3")}); });
    QTRY_COMPARE_WITH_TIMEOUT(arrived.size(), 1, kProcessWaitMs);
    sender.join();
    QVERIFY(delivered);
  }

  void noHandOverWhereOthersMayEnter() {
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                       QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    InstanceServer server;
    QVERIFY(!server.Listen(folder_.toStdString()));
    QVERIFY(!QFile::exists(QString::fromStdString(tarnwick::InstanceSocketPath(folder_.toStdString()))));
  }
};

QTEST_MAIN(InstanceForwardingTest)
#include "instance_forwarding_test.moc"
