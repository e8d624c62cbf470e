#include "app/SleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "resources/Strings.h"
#include "ui/Translations.h"

namespace velmora {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInhibitInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The portal's flag for suspending; logging out and switching users stay free.
constexpr uint kInhibitSuspend = 4;

const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");

QDBusMessage PortalInhibitCall() {
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kInhibitInterface,
                                                     QStringLiteral("Inhibit"));
  // No window handle: the program's windows are not the portal's to know.
  call << QString() << kInhibitSuspend
       << QVariantMap{{QStringLiteral("reason"), UiText(strings::kSleepInhibitReason)}};
  return call;
}

QDBusMessage LogindInhibitCall() {
  QDBusMessage call = QDBusMessage::createMethodCall(kLogindService, kLogindPath, kLogindManager,
                                                     QStringLiteral("Inhibit"));
  call << QStringLiteral("sleep") << QString::fromUtf8(strings::kAppTitle)
       << UiText(strings::kSleepInhibitReason) << QStringLiteral("block");
  return call;
}

}  // namespace

SleepInhibitor::SleepInhibitor(QObject* parent) : QObject(parent) {}

SleepInhibitor::~SleepInhibitor() {
  Release();
}

void SleepInhibitor::Attach(const QDBusConnection* session, const QDBusConnection* system) {
  attached_ = true;
  if (session) session_ = *session;
  if (system) system_ = *system;
  if (wanted_) Ask();
}

void SleepInhibitor::Hold(bool wanted) {
  wanted_ = wanted;
  if (wanted_) {
    Ask();
  } else {
    Release();
  }
}

void SleepInhibitor::Ask() {
  if (!attached_ || asking_ || Held()) return;
  if (session_ && !portalRefused_) {
    AskPortal();
  } else if (system_) {
    AskLogind();
  }
}

void SleepInhibitor::AskPortal() {
  asking_ = true;
  auto* watcher = new QDBusPendingCallWatcher(session_->asyncCall(PortalInhibitCall()), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* ended) {
            const QDBusPendingReply<QDBusObjectPath> reply = *ended;
            ended->deleteLater();
            OnPortalAnswer(reply.isError() ? std::nullopt
                                           : std::optional<QString>(reply.value().path()));
          });
}

void SleepInhibitor::AskLogind() {
  asking_ = true;
  auto* watcher = new QDBusPendingCallWatcher(system_->asyncCall(LogindInhibitCall()), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* ended) {
            const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *ended;
            ended->deleteLater();
            OnLogindAnswer(reply.isError() ? std::nullopt
                                           : std::optional<QDBusUnixFileDescriptor>(reply.value()));
          });
}

// A portal that refuses (none on the bus, none that inhibits) is not asked again: logind is.
void SleepInhibitor::OnPortalAnswer(const std::optional<QString>& handle) {
  asking_ = false;
  if (!handle) {
    portalRefused_ = true;
    if (wanted_) Ask();
    return;
  }
  handle_ = *handle;
  if (!wanted_) Release();
}

// A refusal of logind's (no logind, the system's policy) leaves the computer as it is.
void SleepInhibitor::OnLogindAnswer(const std::optional<QDBusUnixFileDescriptor>& lock) {
  asking_ = false;
  if (!lock || !lock->isValid()) return;
  lock_ = *lock;
  if (!wanted_) Release();
}

// The portal's Close is sent without waiting for its answer: the request is gone either way.
// logind's lock ends as the last copy of its descriptor closes; the answer that brought it
// keeps none once its watcher is gone.
void SleepInhibitor::Release() {
  if (!handle_.isEmpty() && session_) {
    session_->send(QDBusMessage::createMethodCall(kPortalService, handle_, kRequestInterface,
                                                  QStringLiteral("Close")));
  }
  handle_.clear();
  lock_ = QDBusUnixFileDescriptor();
}

}  // namespace velmora
