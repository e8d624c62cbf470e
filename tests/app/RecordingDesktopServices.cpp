/*
 * Answers the desktop's D-Bus calls with small adaptor objects that append each call to vectors a
 * test then reads. The constructors put objects on the bus before claiming names and leave their
 * result in ready_, so Ready() has to be checked before anything else is believed. Notification
 * actions travel the other way, as a signal sent from the same connection. The logind half runs on
 * a bus daemon of its own and uses a pipe for each lock, so that the release of a lock can be seen
 * from outside the program holding it.
 */
#include "RecordingDesktopServices.h"

#include <QDBusMessage>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace velmora::testing {

// org.freedesktop.Notifications at /org/freedesktop/Notifications.
class NotificationsObject : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

 public:
  explicit NotificationsObject(RecordingDesktopServices& services)
      : QObject(&services), services_(services) {}

 public slots:
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon,
              const QString& summary, const QString& body, const QStringList& actions,
              const QVariantMap& hints, int timeout) {
    // Ids count up from 100: the first notification gets 100, the second 101. A replacement gets a
    // new id as well, since replacesId is only recorded.
    const uint id = static_cast<uint>(services_.notifications.size()) + 100;
    services_.notifications.push_back(
        {appName, replacesId, appIcon, summary, body, actions, hints, timeout, id});
    return id;
  }
  QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

 private:
  RecordingDesktopServices& services_;
};

// org.freedesktop.portal.Request at every handle the portal gave.
class RequestObject : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")

 public:
  explicit RequestObject(RecordingDesktopServices& services)
      : QObject(&services), services_(services) {}

 public slots:
  // One object serves every handle, so the path of the message being answered is what tells the
  // requests apart.
  void Close() { services_.closedRequests << message().path(); }

 private:
  RecordingDesktopServices& services_;
};

// org.freedesktop.portal.Inhibit at /org/freedesktop/portal/desktop.
class InhibitObject : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Inhibit")

 public:
  InhibitObject(RecordingDesktopServices& services, RequestObject& requests)
      : QObject(&services), services_(services), requests_(requests) {}

 public slots:
  QDBusObjectPath Inhibit(const QString& window, uint flags, const QVariantMap& options) {
    // The number is the index the record is about to get: the first inhibition is r0 and stands at
    // inhibitions[0]. It must be computed before the push_back.
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/test/r%1")
                               .arg(services_.inhibitions.size());
    // The handle is registered before it is returned, so a Close sent straight after the reply
    // finds an object there.
    services_.bus_.registerObject(handle, &requests_, QDBusConnection::ExportAllSlots);
    services_.inhibitions.push_back({window, flags, options, handle});
    return QDBusObjectPath(handle);
  }

 private:
  RecordingDesktopServices& services_;
  RequestObject& requests_;
};

RecordingDesktopServices::RecordingDesktopServices()
    : bus_(QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                         QStringLiteral("recording-desktop-services"))) {
  auto* requests = new RequestObject(*this);
  // The chain stops at the first failure, and the names come last: whoever sees a name appear
  // finds its object already registered.
  ready_ =
      bus_.isConnected() &&
      bus_.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                          new NotificationsObject(*this), QDBusConnection::ExportAllSlots) &&
      bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                          new InhibitObject(*this, *requests), QDBusConnection::ExportAllSlots) &&
      bus_.registerService(QStringLiteral("org.freedesktop.Notifications")) &&
      bus_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
}

RecordingDesktopServices::~RecordingDesktopServices() {
  QDBusConnection::disconnectFromBus(QStringLiteral("recording-desktop-services"));
}

void RecordingDesktopServices::InvokeAction(uint id, const QString& action) {
  QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                   QStringLiteral("org.freedesktop.Notifications"),
                                                   QStringLiteral("ActionInvoked"));
  signal << id << action;
  bus_.send(signal);
}

namespace {
const QString kLogindConnection = QStringLiteral("recording-logind");
}

RecordingLogind::RecordingLogind(const QString& busConfig) {
  daemon_.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--config-file=") + busConfig, QStringLiteral("--nofork"),
                 QStringLiteral("--print-address=1")});
  // Each early return leaves ready_ false.
  if (!daemon_.waitForStarted(30000)) return;
  // Ends once a whole line has come, or when a wait of 30 seconds brings nothing or the daemon has
  // ended; the address is then empty.
  while (!daemon_.canReadLine() && daemon_.waitForReadyRead(30000)) {
  }
  address_ = daemon_.readLine().trimmed().toStdString();
  if (address_.empty()) return;
  QDBusConnection bus =
      QDBusConnection::connectToBus(QString::fromStdString(address_), kLogindConnection);
  ready_ = bus.isConnected() &&
           bus.registerObject(QStringLiteral("/org/freedesktop/login1"),
                              QStringLiteral("org.freedesktop.login1.Manager"), this,
                              QDBusConnection::ExportAllSlots) &&
           bus.registerService(QStringLiteral("org.freedesktop.login1"));
}

RecordingLogind::~RecordingLogind() {
  // The constructor's QDBusConnection was a local, so the connection is dropped by its name, and
  // before the daemon under it is killed.
  QDBusConnection::disconnectFromBus(kLogindConnection);
  for (const Call& call : calls) close(call.lockReader);
  daemon_.kill();
  // kill() does not wait; the process has to be gone before its QProcess is destroyed.
  daemon_.waitForFinished(30000);
}

QDBusUnixFileDescriptor RecordingLogind::Inhibit(const QString& what, const QString& who,
                                                 const QString& why, const QString& mode) {
  int ends[2] = {-1, -1};
  // O_CLOEXEC keeps both ends out of programs started later, where a stray writing end would hold
  // the lock. On failure the reply is an invalid descriptor and no call is recorded.
  if (pipe2(ends, O_CLOEXEC) != 0) return {};
  const QDBusUnixFileDescriptor lock(ends[1]);  // a copy of its own
  // Without this close the recorder itself would keep a writing end open, and Released() could
  // never turn true.
  close(ends[1]);
  calls.push_back({what, who, why, mode, ends[0]});
  return lock;
}

bool RecordingLogind::Released(std::size_t index) const {
  // A timeout of 0 makes this a look, not a wait. Nothing is written to the pipe, so the hang-up
  // is the only thing to see; an index without a call throws from at().
  pollfd reader{calls.at(index).lockReader, POLLIN, 0};
  return poll(&reader, 1, 0) == 1 && (reader.revents & POLLHUP) != 0;
}

}  // namespace velmora::testing

#include "RecordingDesktopServices.moc"
