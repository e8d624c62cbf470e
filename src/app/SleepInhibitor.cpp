#include "app/SleepInhibitor.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

#include "resources/Strings.h"

namespace velmora {
namespace {

const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInhibitInterface = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");
// The portal's flag for suspending; logging out and switching users stay free.
constexpr uint kInhibitSuspend = 4;

QDBusMessage InhibitCall() {
  QDBusMessage call = QDBusMessage::createMethodCall(kPortalService, kPortalPath, kInhibitInterface,
                                                     QStringLiteral("Inhibit"));
  // No window handle: the program's windows are not the portal's to know.
  call << QString() << kInhibitSuspend
       << QVariantMap{{QStringLiteral("reason"), QString::fromUtf8(strings::kSleepInhibitReason)}};
  return call;
}

}  // namespace

SleepInhibitor::SleepInhibitor(QObject* parent) : QObject(parent) {}

SleepInhibitor::~SleepInhibitor() {
  Release();
}

void SleepInhibitor::Attach(const QDBusConnection& bus) {
  bus_ = bus;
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
  if (!bus_ || asking_ || !handle_.isEmpty()) return;
  asking_ = true;
  auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(InhibitCall()), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* ended) {
            const QDBusPendingReply<QDBusObjectPath> reply = *ended;
            ended->deleteLater();
            asking_ = false;
            if (!reply.isError()) OnAnswered(reply.value().path());
          });
}

// A hold that ended while the portal was asked is released at once.
void SleepInhibitor::OnAnswered(const QString& handle) {
  handle_ = handle;
  if (!wanted_) Release();
}

// Sent without waiting for the answer: the request is gone either way.
void SleepInhibitor::Release() {
  if (!bus_ || handle_.isEmpty()) return;
  bus_->send(QDBusMessage::createMethodCall(kPortalService, handle_, kRequestInterface, "Close"));
  handle_.clear();
}

}  // namespace velmora
