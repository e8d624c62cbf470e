#include "RecordingDesktopServices.h"

#include <QDBusMessage>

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
    const QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/test/r%1")
                               .arg(services_.inhibitions.size());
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

}  // namespace velmora::testing

#include "RecordingDesktopServices.moc"
