#include "app/DownloadNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "app/VelmoraVersion.h"
#include "playback/PlayerLauncher.h"
#include "resources/Strings.h"
#include "ui/Translations.h"

namespace velmora {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// "default" is what a click on the notification itself invokes; the other is its button.
const QString kDefaultAction = QStringLiteral("default");
const QString kOpenFolderAction = QStringLiteral("open-folder");
// The service picks how long the notification stays.
constexpr int kServerChosenTimeout = -1;

QDBusMessage NotifyCall(const QString& text) {
  // The application's id names the installed desktop entry and icon, by which the service
  // knows the program.
  const QString icon = QString::fromLatin1(kVelmoraAppId);
  const QString label = UiText(strings::kOpenFolderAction);
  QDBusMessage call =
      QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
  call << QString::fromUtf8(strings::kAppTitle) << uint{0} << icon << text << QString()
       << QStringList{kDefaultAction, label, kOpenFolderAction, label}
       << QVariantMap{{QStringLiteral("desktop-entry"), icon}} << kServerChosenTimeout;
  return call;
}

}  // namespace

DownloadNotifier::DownloadNotifier(QObject* parent) : QObject(parent) {}

void DownloadNotifier::Attach(const QDBusConnection& bus) {
  bus_ = bus;
  // Heard from the service's owner only: a stranger's signal opens nothing.
  bus_->connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(OnActionInvoked(uint, QString)));
  bus_->connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(OnNotificationClosed(uint, uint)));
}

void DownloadNotifier::Notify(const QString& text, const std::string& folder) {
  if (!bus_) return;
  auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(NotifyCall(text)), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this, folder](QDBusPendingCallWatcher* ended) {
            const QDBusPendingReply<uint> reply = *ended;
            ended->deleteLater();
            if (!reply.isError()) folders_[reply.value()] = folder;
          });
}

void DownloadNotifier::OnActionInvoked(uint id, const QString& action) {
  const auto shown = folders_.find(id);
  if (shown == folders_.end()) return;
  if (action == kDefaultAction || action == kOpenFolderAction) ShellOpen(shown->second);
}

void DownloadNotifier::OnNotificationClosed(uint id, uint /*reason*/) {
  folders_.erase(id);
}

}  // namespace velmora
