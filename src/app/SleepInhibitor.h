#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>

#include <optional>

namespace velmora {

// Keeps the computer from suspending while it is held. First through the desktop portal
// (org.freedesktop.portal.Inhibit on the session bus, "Suspend"): the desktop's own power
// policy then leaves the computer awake, inside a sandbox or out, and the user may still
// suspend it. Where no portal answers, through logind (org.freedesktop.login1.Manager.Inhibit
// on the system bus: "sleep", "Velmora", "Downloading files", "block"), whose lock is the file
// descriptor it returns, held until closed. A portal request is released with its
// Request.Close, a logind lock by closing the descriptor, when the hold ends and when this
// object goes; either service also drops it should the program end without. Every call is
// asynchronous; with neither service there is no inhibition, and nothing is reported. GUI
// thread only.
class SleepInhibitor : public QObject {
  Q_OBJECT

 public:
  explicit SleepInhibitor(QObject* parent = nullptr);
  ~SleepInhibitor() override;
  SleepInhibitor(const SleepInhibitor&) = delete;
  SleepInhibitor& operator=(const SleepInhibitor&) = delete;

  // The buses to ask over, once both have been opened or found missing (null); from then on
  // the services are asked (at once, when the hold is wanted already).
  void Attach(const QDBusConnection* session, const QDBusConnection* system);
  // Whether the computer should stay awake. Turning it on asks for a lock, unless one is held
  // or being asked for; turning it off releases the lock, or the one still being asked for as
  // soon as it is granted.
  void Hold(bool wanted);

 private:
  void Ask();
  void AskPortal();
  void AskLogind();
  // A service's answer: whether it granted the lock (then held, or released at once when the
  // hold has ended meanwhile).
  void OnPortalAnswer(const std::optional<QString>& handle);
  void OnLogindAnswer(const std::optional<QDBusUnixFileDescriptor>& lock);
  bool Held() const { return !handle_.isEmpty() || lock_.isValid(); }
  void Release();

  bool attached_ = false;
  std::optional<QDBusConnection> session_;
  std::optional<QDBusConnection> system_;
  bool portalRefused_ = false;  // the portal answered with an error: logind is asked instead
  bool wanted_ = false;
  bool asking_ = false;
  QString handle_;                // the portal's granted request; empty while none is held
  QDBusUnixFileDescriptor lock_;  // logind's lock; invalid while none is held
};

}  // namespace velmora
