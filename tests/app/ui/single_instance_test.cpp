/*
 * Runs several starts of the program against each other and checks that one instance per name,
 * folder and display stays, while later starts hand over to it and end. The first tests use
 * SingleInstance objects inside the test process; the later ones start the real executable as a
 * child process with an environment that points into a temporary folder. A claim in the test
 * process and a child meet only when both use the same runtime folder and program name. Outcomes
 * are read from signals, exit codes, standard error and the files the child leaves behind.
 */
#include "app/ui/single_instance.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "app/ui/qt_text.h"
#include "tests/app/ui/qt_test_environment.h"

namespace lumo {
namespace {

TEST(SingleInstance, TheSecondClaimFailsAndActivatesTheFirst) {
  QTemporaryDir folder;
  SingleInstance first(QStringLiteral("lumo-test"), folder.path());
  ASSERT_TRUE(first.Claim());
  int activations = 0;
  // Connected before the second instance calls, since a signal emitted earlier would not be
  // counted.
  QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { ++activations; });

  SingleInstance second(QStringLiteral("lumo-test"), folder.path());
  EXPECT_FALSE(second.Claim());
  EXPECT_TRUE(second.ActivateRunningInstance());
  // The test is for exactly one activation: a duplicate arriving before the check would let the
  // wait run out and fail.
  EXPECT_TRUE(test::ProcessUntil([&] { return activations == 1; }));

  SingleInstance other(QStringLiteral("lumo-test-demo"), folder.path());
  EXPECT_TRUE(other.Claim()) << "another program name is another instance";
}

// Logins of one user on different displays share the temp (and runtime)
// folder: each display has its own instance.
TEST(SingleInstance, EachDisplayHasItsOwnInstance) {
  QTemporaryDir folder;
  SingleInstance first(QStringLiteral("lumo-test"), folder.path(), QStringLiteral(":0"));
  ASSERT_TRUE(first.Claim());
  SingleInstance sameDisplay(QStringLiteral("lumo-test"), folder.path(), QStringLiteral(":0"));
  EXPECT_FALSE(sameDisplay.Claim());
  // Name and folder equal those of the first claim, so only the display can make this claim
  // succeed, and it must show in the socket path.
  SingleInstance otherDisplay(QStringLiteral("lumo-test"), folder.path(), QStringLiteral(":1"));
  EXPECT_TRUE(otherDisplay.Claim());
  EXPECT_NE(otherDisplay.SocketPath(), first.SocketPath());
}

// A second start of the real program brings the first to the front and ends
// without creating the settings file or touching a port.
TEST(SingleInstance, ASecondProgramStartEndsWithoutTouchingTheSettings) {
  QTemporaryDir folder;
  // The name has to be the one the program claims for itself. With another name the child would
  // find no running instance and stay up until the wait for its end fails.
  SingleInstance first(QStringLiteral("lumo-config"), folder.path());
  ASSERT_TRUE(first.Claim());
  int activations = 0;
  QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { ++activations; });

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Leads the child to the folder in which the claim above was made.
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
  // The settings file would be created here, inside the test folder, so that its absence can be
  // checked at the end.
  environment.insert(QStringLiteral("LUMO_REGISTRY"), folder.filePath(QStringLiteral("reg.reg")));
  environment.insert(QStringLiteral("LUMO_COM_DIR"), folder.filePath(QStringLiteral("com")));
  environment.insert(QStringLiteral("LUMO_DEV_DIR"), folder.filePath(QStringLiteral("dev")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(LUMO_CONFIG_EXE), {QStringLiteral("-hidden")});
  ASSERT_TRUE(program.waitForStarted(20000));
  // Events are processed during the wait because the instance being called lives in this process;
  // a blocking waitForFinished() would keep it from noticing the child.
  ASSERT_TRUE(test::ProcessUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(test::ProcessUntil([&] { return activations == 1; }));
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("reg.reg"))));
  // The expected text is looked up in this process, so the comparison holds as long as the child
  // speaks the same language.
  const QString said = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_TRUE(said.contains(Text(StringId::kAlreadyRunning))) << said.toStdString();
}

// A file that cannot be opened gives an empty array, so a trace that does not exist yet counts as
// zero dials.
QByteArray FileContents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Links to the real program: the first start dials its own link once it is
// usable; a second start hands its link to the running program and ends; a
// link that is not a plain number is refused and dials nothing. The dials
// show in the status report the program keeps when it ends.
TEST(DialLinks, TheFirstStartDialsItsLinkAndASecondStartHandsItsLinkOver) {
  QTemporaryDir home;
  // This path lies under the "data" folder that XDG_DATA_HOME names below. The registry file must
  // be in it before the first start.
  const QString demo = home.filePath(QStringLiteral("data/lumo-config/demo/"));
  ASSERT_TRUE(QDir().mkpath(demo));
  {
    // Keep the report, and dial links without asking (no one answers here).
    QFile registry(demo + QStringLiteral("registry.reg"));
    ASSERT_TRUE(registry.open(QIODevice::WriteOnly));
    registry.write(
        "REGEDIT4\r\n\r\n"
        "[HKEY_USERS\\.Default\\Software\\ZEB\\Lumo Config\\1.3\\General]\r\n"
        "\"Flags\"=dword:00000020\r\n\"AskBeforeLinkDial\"=dword:00000000\r\n\r\n");
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // Values inherited from the test run are dropped, so that they cannot lead the child away from
  // the folders set below.
  for (const char* name : {"LUMO_REGISTRY", "LUMO_DRIVE_C", "LUMO_COM_DIR", "LUMO_DEV_DIR"}) {
    environment.remove(QString::fromLatin1(name));
  }
  const QString trace = home.filePath(QStringLiteral("trace.txt"));
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  // All children of this test share this folder, which lets the second start find the first and
  // keeps both apart from a program the user has running.
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  environment.insert(QStringLiteral("LUMO_TRACE"), trace);
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Reads the whole trace anew at each call and counts the frames that stand for a dial.
  auto dials = [&] { return FileContents(trace).count("ISO-frame writing. cmd: 80"); };
  const QString report = demo + QStringLiteral("c/Lumo.txt");
  const QString program = QStringLiteral(LUMO_CONFIG_EXE);

  // Starts the program and waits until it is usable.
  auto startFirst = [&](QProcess& first, QStringList arguments) {
    first.setProcessEnvironment(environment);
    first.start(program,
                QStringList{QStringLiteral("--demo"), QStringLiteral("--bench")} + arguments);
    ASSERT_TRUE(first.waitForStarted(20000));
    QByteArray output;
    ASSERT_TRUE(test::ProcessUntil(
        [&] {
          // Output is collected over the rounds because "READY" may arrive split between two
          // reads.
          output += first.readAllStandardOutput();
          return output.contains("READY");
        },
        30000));
  };
  auto endFirst = [&](QProcess& first) {
    ::kill(static_cast<pid_t>(first.processId()), SIGTERM);
    // The program has to catch the signal and end by itself: a process killed by SIGTERM would
    // report CrashExit. With SIGTERM being 15, the expected code is 128 + 15 = 143.
    ASSERT_TRUE(test::ProcessUntil([&] { return first.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 128 + SIGTERM) << first.readAllStandardError().toStdString();
  };

  {
    QProcess first;
    startFirst(first, {QStringLiteral("tel:030-1234567")});
    // The dial must be in the trace before the program is told to end, or the report could miss
    // it. The link's "030-1234567" appears there as "0301234567", without the hyphen.
    ASSERT_TRUE(test::ProcessUntil([&] { return dials() == 1; }, 20000));
    endFirst(first);
    EXPECT_TRUE(FileContents(report).contains("0301234567 marcado"));
  }
  QProcess first;
  startFirst(first, {});
  // Counting from here works whether the new start continues the trace of the earlier run or
  // begins it afresh.
  const qsizetype before = dials();
  // The first link is a plain number, the second carries a parameter and is refused. Both second
  // starts end with code 0 and the same message, so the refusal shows only in the running program:
  // the count may rise by one, not two.
  for (const char* link : {"callto:0307654321", "tel:0301111111;phone-context=x"}) {
    SCOPED_TRACE(link);
    QProcess second;
    second.setProcessEnvironment(environment);
    second.start(program, {QStringLiteral("--demo"), QString::fromLatin1(link)});
    ASSERT_TRUE(second.waitForStarted(20000));
    ASSERT_TRUE(test::ProcessUntil([&] { return second.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(second.readAllStandardError())
                    .contains(Text(StringId::kAlreadyRunning)));
  }
  EXPECT_TRUE(test::ProcessUntil([&] { return dials() == before + 1; }, 20000));
  // The condition is never true, so this is a plain wait of 500 ms with events processed. It gives
  // a wrongly accepted second link time to show up in the trace.
  test::ProcessUntil([] { return false; }, 500);
  EXPECT_EQ(dials(), before + 1) << "the refused link dialled nothing";
  endFirst(first);
  const QByteArray kept = FileContents(report);
  EXPECT_TRUE(kept.contains("0307654321 marcado")) << kept.toStdString();
  EXPECT_FALSE(kept.contains("0301111111"));
}

// A demo whose folder cannot be made ends with a message instead of running
// on the user's own files (or failing on a simulator that is not there).
TEST(DemoStart, WithoutItsFolderTheDemoEndsWithAMessage) {
  QTemporaryDir folder;
  // A regular file stands where the data folder should be, so no folder can be made beneath it,
  // whatever rights the test runs with.
  const QString notAFolder = folder.filePath(QStringLiteral("file"));
  QFile file(notAFolder);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // An empty runtime folder rules out a running instance, which would end this start with code 0
  // before the demo folder matters.
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
  environment.insert(QStringLiteral("XDG_DATA_HOME"), notAFolder);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(LUMO_CONFIG_EXE), {QStringLiteral("--demo")});
  ASSERT_TRUE(program.waitForStarted(20000));
  ASSERT_TRUE(test::ProcessUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  // The message has to name the path that failed, not just report a failure.
  EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError()).contains(notAFolder));
}

}  // namespace
}  // namespace lumo
