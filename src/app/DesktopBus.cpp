#include "app/DesktopBus.h"

#include <QtConcurrent/QtConcurrentRun>

#include <atomic>

namespace velmora {
namespace {

QString UniqueConnectionName() {
  static std::atomic<int> next{0};
  return QStringLiteral("velmora-desktop-%1").arg(next++);
}

}  // namespace

DesktopBus::DesktopBus(QDBusConnection::BusType type, QObject* parent)
    : QObject(parent), type_(type), name_(UniqueConnectionName()) {}

DesktopBus::~DesktopBus() {
  if (connection_) QDBusConnection::disconnectFromBus(name_);
}

// Qt opens the connection on its own D-Bus thread and makes the caller wait for the bus's
// answer to "Hello": the caller here is a pool thread, never the GUI thread.
void DesktopBus::Open() {
  if (watcher_) return;
  watcher_ = new QFutureWatcher<bool>(this);
  connect(watcher_, &QFutureWatcher<bool>::finished, this, &DesktopBus::OnOpenEnded);
  const QString name = name_;
  const QDBusConnection::BusType type = type_;
  watcher_->setFuture(QtConcurrent::run([type, name] {
    const bool connected = QDBusConnection::connectToBus(type, name).isConnected();
    // A connection that failed keeps its name: let it go, so nothing stays behind.
    if (!connected) QDBusConnection::disconnectFromBus(name);
    return connected;
  }));
}

void DesktopBus::OnOpenEnded() {
  const bool connected = watcher_->result();
  if (connected) connection_ = QDBusConnection(name_);
  emit Opened(connected);
}

}  // namespace velmora
