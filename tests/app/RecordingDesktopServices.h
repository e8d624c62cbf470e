#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace velmora::testing {

// The desktop's notification service and its portal's Inhibit, as real D-Bus services on the
// session bus the test runs under (its own dbus-run-session bus, never the user's), owning
// their well-known names on a connection of their own. They record every call; their objects
// live on the GUI thread, so calls are recorded while the test waits with the event loop
// running.
class RecordingDesktopServices : public QObject {
  Q_OBJECT

 public:
  struct Notification {
    QString appName;
    uint replacesId = 0;
    QString appIcon;
    QString summary;
    QString body;
    QStringList actions;
    QVariantMap hints;
    int timeout = 0;
    uint id = 0;  // the id the service gave it
  };
  struct Inhibition {
    QString window;
    uint flags = 0;
    QVariantMap options;
    QString handle;  // the request object's path the portal returned
  };

  RecordingDesktopServices();
  ~RecordingDesktopServices() override;

  // Whether the names and objects are in place on the bus.
  bool Ready() const { return ready_; }

  // As the service emits them: the user chose the notification's action.
  void InvokeAction(uint id, const QString& action);

  std::vector<Notification> notifications;
  std::vector<Inhibition> inhibitions;
  QStringList closedRequests;  // the paths whose Request.Close was called, in order

 private:
  friend class NotificationsObject;
  friend class InhibitObject;
  friend class RequestObject;

  QDBusConnection bus_;
  bool ready_ = false;
};

}  // namespace velmora::testing
