#include "app/ui/single_instance.h"

#include <gtest/gtest.h>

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
  QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { ++activations; });

  SingleInstance second(QStringLiteral("lumo-test"), folder.path());
  EXPECT_FALSE(second.Claim());
  EXPECT_TRUE(second.ActivateRunningInstance());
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
  SingleInstance otherDisplay(QStringLiteral("lumo-test"), folder.path(), QStringLiteral(":1"));
  EXPECT_TRUE(otherDisplay.Claim());
  EXPECT_NE(otherDisplay.SocketPath(), first.SocketPath());
}

// A second start of the real program brings the first to the front and ends
// without creating the settings file or touching a port.
TEST(SingleInstance, ASecondProgramStartEndsWithoutTouchingTheSettings) {
  QTemporaryDir folder;
  SingleInstance first(QStringLiteral("lumo-config"), folder.path());
  ASSERT_TRUE(first.Claim());
  int activations = 0;
  QObject::connect(&first, &SingleInstance::ActivationRequested, [&] { ++activations; });

  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
  environment.insert(QStringLiteral("LUMO_REGISTRY"), folder.filePath(QStringLiteral("reg.reg")));
  environment.insert(QStringLiteral("LUMO_COM_DIR"), folder.filePath(QStringLiteral("com")));
  environment.insert(QStringLiteral("LUMO_DEV_DIR"), folder.filePath(QStringLiteral("dev")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(LUMO_CONFIG_EXE), {QStringLiteral("-hidden")});
  ASSERT_TRUE(program.waitForStarted(20000));
  ASSERT_TRUE(test::ProcessUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(test::ProcessUntil([&] { return activations == 1; }));
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("reg.reg"))));
  const QString said = QString::fromLocal8Bit(program.readAllStandardError());
  EXPECT_TRUE(said.contains(Text(StringId::kAlreadyRunning))) << said.toStdString();
}

// A demo whose folder cannot be made ends with a message instead of running
// on the user's own files (or failing on a simulator that is not there).
TEST(DemoStart, WithoutItsFolderTheDemoEndsWithAMessage) {
  QTemporaryDir folder;
  const QString notAFolder = folder.filePath(QStringLiteral("file"));
  QFile file(notAFolder);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder.path());
  environment.insert(QStringLiteral("XDG_DATA_HOME"), notAFolder);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(LUMO_CONFIG_EXE), {QStringLiteral("--demo")});
  ASSERT_TRUE(program.waitForStarted(20000));
  ASSERT_TRUE(test::ProcessUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_TRUE(QString::fromLocal8Bit(program.readAllStandardError()).contains(notAFolder));
}

}  // namespace
}  // namespace lumo
