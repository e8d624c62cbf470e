// The windows under a locale Velmora has no catalogue for, as CTest sets it before the process
// starts: the C locale, and an English one. The translators are not installed, so every text
// is its source, exactly as the tests of the windows compare them. Built once per locale, the
// suite named by VELMORA_LOCALE_SUITE.
#include <QAbstractButton>
#include <QCoreApplication>

#include "downloads/TransfersWindow.h"
#include "support/GuiTestSupport.h"
#include "ui/Translations.h"

namespace velmora::testing {
namespace {

class VELMORA_LOCALE_SUITE : public GuiTest {};

TEST_F(VELMORA_LOCALE_SUITE, NoCatalogueIsInstalledAndTheTextsAreTheirSources) {
  EXPECT_FALSE(InstallTranslators(*qApp));
  OpenMainWindow();
  EXPECT_EQ(Find<QAbstractButton>(window.get(), "searchButton")->text(), "Search");
  EXPECT_EQ(Find<QAbstractButton>(window.get(), "browseButton")->text(), "Browse...");
  EXPECT_EQ(UiText(QT_TRANSLATE_NOOP("velmora", "finished")), "finished");
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Cancel");
}

}  // namespace
}  // namespace velmora::testing
