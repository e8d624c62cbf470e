#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QProcess>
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

// A system bus of the test's own (a dbus-daemon it starts, on a socket in /tmp), on which a
// recording logind owns org.freedesktop.login1: each Inhibit is recorded and answered with
// the writing end of a pipe of its own, whose reading end sees the end of the file once the
// program has closed every copy of the lock.
class RecordingLogind : public QObject {
  Q_OBJECT

 public:
  struct Call {
    QString what, who, why, mode;
    int lockReader = -1;  // owned: closed by the destructor
  };

  // Starts the bus daemon (with the config file given) and puts the logind on it.
  explicit RecordingLogind(const QString& busConfig);
  ~RecordingLogind() override;

  // Whether the bus and the name are in place; Address is the bus's, for DBUS_SYSTEM_BUS_ADDRESS.
  bool Ready() const { return ready_; }
  const std::string& Address() const { return address_; }
  // Whether the program has let go of the lock of call index.
  bool Released(std::size_t index) const;

  std::vector<Call> calls;

 public slots:
  QDBusUnixFileDescriptor Inhibit(const QString& what, const QString& who, const QString& why,
                                  const QString& mode);

 private:
  QProcess daemon_;
  std::string address_;
  bool ready_ = false;
};

}  // namespace velmora::testing
