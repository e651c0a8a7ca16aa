// The real program ended by a signal (a logout, a shutdown, kill, timeout):
// it runs its normal shutdown, and every file it keeps is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cstdint>

#include "tests/app/ui/qt_test_environment.h"

namespace lumo {
namespace {

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::uint32_t Le(const QByteArray& bytes, int at, int width) {
  std::uint32_t value = 0;
  for (int i = width - 1; i >= 0; --i)
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// A dBASE table closed in order: its header counts the records it holds, and
// the end mark follows them.
void ExpectClosedTable(const QString& path) {
  SCOPED_TRACE(path.toStdString());
  const QByteArray table = Contents(path);
  ASSERT_GT(table.size(), 32);
  const std::uint32_t count = Le(table, 4, 4);
  const std::uint32_t header = Le(table, 8, 2);
  const std::uint32_t record = Le(table, 10, 2);
  EXPECT_EQ(static_cast<std::uint32_t>(table.size()), header + count * record + 1);
  EXPECT_EQ(table.back(), '\x1A');
  EXPECT_TRUE(
      QFile::exists(QString(path).replace(QStringLiteral(".dbf"), QStringLiteral(".lumoidx"))));
}

struct EndCase {
  const char* name;
  int signal;
  bool inMainWindow;  // else during the search for the telephone system at start
};

// Starts the demo program with home as its home, trace and runtime folder.
void StartDemo(QProcess& program, const QTemporaryDir& home) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"LUMO_REGISTRY", "LUMO_DRIVE_C", "LUMO_COM_DIR", "LUMO_DEV_DIR"}) {
    environment.remove(QString::fromLatin1(name));
  }
  environment.insert(QStringLiteral("HOME"), home.path());
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
  environment.insert(QStringLiteral("LUMO_TRACE"), home.filePath(QStringLiteral("trace.txt")));
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  program.setProcessEnvironment(environment);
  program.start(QStringLiteral(LUMO_CONFIG_EXE),
                {QStringLiteral("--demo"), QStringLiteral("--bench")});
  ASSERT_TRUE(program.waitForStarted(20000));
}

class ProgramEndTest : public ::testing::TestWithParam<EndCase> {};

TEST_P(ProgramEndTest, ASignalWritesEveryFileTheProgramKeeps) {
  const EndCase& c = GetParam();
  QTemporaryDir home;
  QProcess program;
  ASSERT_NO_FATAL_FAILURE(StartDemo(program, home));

  QByteArray output;
  auto usable = [&] {
    output += program.readAllStandardOutput();
    return output.contains("READY");
  };
  auto searching = [&] {
    return Contents(home.filePath(QStringLiteral("trace.txt"))).contains("ISO-frame writing");
  };
  ASSERT_TRUE(
      test::ProcessUntil(c.inMainWindow ? std::function<bool()>(usable) : searching, 30000));
  ::kill(static_cast<pid_t>(program.processId()), c.signal);
  ASSERT_TRUE(test::ProcessUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
  EXPECT_EQ(program.exitCode(), 128 + c.signal);
  output += program.readAllStandardOutput();
  EXPECT_EQ(output.contains("READY"), c.inMainWindow) << "the end came in the state the case names";

  const QString demo = home.filePath(QStringLiteral("data/lumo-config/demo/"));
  const QByteArray registry = Contents(demo + QStringLiteral("registry.reg"));
  EXPECT_TRUE(registry.startsWith("REGEDIT4"));
  EXPECT_TRUE(registry.contains("\"Flags\"=dword:0000003e")) << "the demo's first-run preferences";
  EXPECT_TRUE(registry.contains("\"HotDialFile\"=\"C:\\\\Lumo.hdl\""));
  EXPECT_EQ(Contents(demo + QStringLiteral("c/Lumo.hdl")).size(), 800);
  EXPECT_TRUE(Contents(demo + QStringLiteral("c/Lumo.txt")).contains("Bienvenido"))
      << "the kept status report";
  ExpectClosedTable(demo + QStringLiteral("c/Lumoadr.dbf"));
  ExpectClosedTable(demo + QStringLiteral("c/LumoCharge.dbf"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramEndTest,
                         ::testing::Values(EndCase{"TermInTheMainWindow", SIGTERM, true},
                                           EndCase{"TermDuringTheSearchAtStart", SIGTERM, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Settings that cannot be written when a signal ends the program: nobody can
// be asked, so the loss is said on the error output and in the trace.
TEST(ProgramEndSettingsTest, ASignalWithTheSettingsUnwritableSaysSoOnTheErrorOutput) {
  QTemporaryDir home;
  QProcess program;
  ASSERT_NO_FATAL_FAILURE(StartDemo(program, home));
  QByteArray output;
  ASSERT_TRUE(test::ProcessUntil(
      [&] {
        output += program.readAllStandardOutput();
        return output.contains("READY");
      },
      30000));
  // A folder in the file's place, not empty: no rename replaces it, not even root's.
  const QString registry = home.filePath(QStringLiteral("data/lumo-config/demo/registry.reg"));
  ASSERT_TRUE(QDir().mkpath(registry + QStringLiteral("/in-the-way")));
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  ASSERT_TRUE(test::ProcessUntil([&] { return program.state() == QProcess::NotRunning; }, 30000));
  EXPECT_EQ(program.exitCode(), 128 + SIGTERM);
  const QString errors = QString::fromUtf8(program.readAllStandardError());
  EXPECT_TRUE(errors.contains(QStringLiteral("Los ajustes de esta sesión no se han guardado")))
      << errors.toStdString();
  EXPECT_TRUE(errors.contains(registry)) << errors.toStdString();
  EXPECT_TRUE(Contents(home.filePath(QStringLiteral("trace.txt")))
                  .contains("Settings of this session not saved"));
}

}  // namespace
}  // namespace lumo
