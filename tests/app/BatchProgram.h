#pragma once

#include <QProcess>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

#include "CatalogueServer.h"
#include "support/GuiTestSupport.h"

namespace velmora::testing {

// How the program ended: its exit status (-1 when a signal ended it) and what it wrote.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Starts the real program in dir, reaching the network through proxy alone and with no
// display; prepare may redirect the child's channels before it starts.
void StartProgram(QProcess& process, const std::string& dir, const QString& proxy,
                  const QStringList& arguments, const std::function<void(QProcess&)>& prepare = {});
// Waits for a started program to end (a minute at most) and reads what it wrote.
Outcome FinishProgram(QProcess& process);

// The demo as scripts/run.sh sets it up (its term list, every engine on, six searches at
// once) in dir, against the bundled catalogue: "--batch demo-terms.txt" and the arguments.
Outcome RunDemo(const TempDir& dir, const QStringList& arguments);

// The batch mode of the program itself, run as a child process in the test's directory
// against a catalogue server of three songs ("Test Artist - Keeper", 100 s; "Test Artist -
// Too Short", 50 s; "Band - Other Song", 300 s).
class BatchModeTest : public GuiTest {
 protected:
  void SetUp() override;

  // Starts the catalogue server again with these options (the three songs' catalogue).
  void RestartServer(catalogue::ServerOptions options);
  QString ServerUrl() const;

  Outcome Run(const QStringList& arguments) { return RunThrough(ServerUrl(), arguments); }
  Outcome RunThrough(const QString& proxy, const QStringList& arguments,
                     const std::function<void(QProcess&)>& prepare = {});

  std::unique_ptr<catalogue::CatalogueServer> server;
};

}  // namespace velmora::testing
