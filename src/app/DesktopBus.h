#pragma once

#include <QDBusConnection>
#include <QFutureWatcher>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// This program's own connection to the session or the system bus, opened off the GUI thread:
// a bus that accepts the connection and then says nothing would otherwise hold the window for
// good (libdbus waits for its answer without end). libdbus finds the bus
// (DBUS_SESSION_BUS_ADDRESS, else the user's runtime directory's bus; DBUS_SYSTEM_BUS_ADDRESS,
// else the system's socket); no bus means no connection, and nothing is reported. GUI
// thread only.
class DesktopBus : public QObject {
  Q_OBJECT

 public:
  explicit DesktopBus(QDBusConnection::BusType type, QObject* parent = nullptr);
  // Closes the connection when it was opened. One still being opened is left to end on its
  // own: waiting for it is what this class avoids (the process ends with _exit, which waits
  // for no thread).
  ~DesktopBus() override;
  DesktopBus(const DesktopBus&) = delete;
  DesktopBus& operator=(const DesktopBus&) = delete;

  // Starts opening the connection; later calls do nothing. Opened follows, on this thread.
  void Open();
  // The connection once Opened has told connected; null before, and when there is no bus.
  const QDBusConnection* Connection() const { return connection_ ? &*connection_ : nullptr; }

 signals:
  // The connection is open (connected) or could not be opened (not connected).
  void Opened(bool connected);

 private:
  void OnOpenEnded();

  QDBusConnection::BusType type_;
  QString name_;  // the connection's name among the process's connections, unique per object
  QFutureWatcher<bool>* watcher_ = nullptr;  // owned by this object, as its child
  std::optional<QDBusConnection> connection_;
};

}  // namespace velmora
