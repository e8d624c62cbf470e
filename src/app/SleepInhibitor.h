#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// Keeps the computer from suspending while it is held, through the desktop portal
// (org.freedesktop.portal.Inhibit on the session bus, "Suspend"): the desktop's own power
// policy then leaves the computer awake, as it does for a video player, inside a sandbox or
// out. The portal's request is released (its Request.Close) when the hold ends and when this
// object goes; the portal drops it too should the program end without. Every call is
// asynchronous; no portal means no inhibition, and nothing is reported. GUI thread only.
class SleepInhibitor : public QObject {
  Q_OBJECT

 public:
  explicit SleepInhibitor(QObject* parent = nullptr);
  ~SleepInhibitor() override;
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  // From now on the portal is asked over bus (at once, when the hold is wanted already).
  void Attach(const QDBusConnection& bus);
  // Whether the computer should stay awake. Turning it on asks the portal, unless a request
  // is held or being asked for; turning it off releases the request, or the one still being
  // asked for as soon as it is granted.
  void Hold(bool wanted);

 private:
  void Ask();
  void OnAnswered(const QString& handle);
  void Release();

  std::optional<QDBusConnection> bus_;
  bool wanted_ = false;
  bool asking_ = false;
  QString handle_;  // the granted request's object path; empty while none is held
};

}  // namespace velmora
