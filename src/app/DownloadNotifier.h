#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>
#include <string>
#include <unordered_map>

namespace velmora {

// The desktop's notification service (org.freedesktop.Notifications on the session bus):
// shows that downloads have ended, with the program's icon and an action that opens their
// folder. Every call is asynchronous; a missing service, or one that answers with an error,
// shows nothing and reports nothing. GUI thread only.
class DownloadNotifier : public QObject {
  Q_OBJECT

 public:
  explicit DownloadNotifier(QObject* parent = nullptr);

  // From now on notifications go over bus, and the service's action signals are heard there.
  void Attach(const QDBusConnection& bus);
  // Asks the service to show text; choosing its action opens folder (path bytes) with
  // xdg-open. Nothing before Attach.
  void Notify(const QString& text, const std::string& folder);

 private slots:
  // The service's signals. Only a notification this object asked for, and its own action
  // keys, open a folder.
  void OnActionInvoked(uint id, const QString& action);
  void OnNotificationClosed(uint id, uint reason);

 private:
  std::optional<QDBusConnection> bus_;
  // Each notification shown and not yet closed, by the service's id: its folder.
  std::unordered_map<uint, std::string> folders_;
};

}  // namespace velmora
