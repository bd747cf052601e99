/*
 * Checks the licence dialog from the choice of language to the answer it returns. The locale name
 * picks a language code, the code names a text in the resources, and showAndExec reports true for
 * Agree and false for Disagree.
 */
#include "widgets/licenceagreementdialog.h"

#include <QFile>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(LicenceAgreement, LanguageFollowsTheLocaleName)
{
    // A supported language counts only with its region: fr_CA gives fr, while a bare "fr", an
    // empty name and it_IT all end in English.
    const std::pair<const char*, const char*> cases[] = {
        {"fr_FR", "fr"}, {"fr_CA", "fr"}, {"de_DE", "de"}, {"de_AT", "de"}, {"en_US", "en"},
        {"it_IT", "en"}, {"C", "en"},     {"fr", "en"},    {"", "en"},
    };
    for (const auto& [locale, code] : cases)
        EXPECT_EQ(LicenceAgreementDialog::languageCode(QLatin1String(locale)), QLatin1String(code))
            << locale;
}

TEST(LicenceAgreement, EveryLanguageHasItsText)
{
    for (const char* code : {"en", "fr", "de"}) {
        QFile file(QStringLiteral(":/licence/licence_%1.txt").arg(QLatin1String(code)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << code;
        EXPECT_GT(file.size(), 500) << code;
    }
}

TEST(LicenceAgreement, ReadOnlyShowsTheTextAndOnlyAgreeCloses)
{
    LicenceAgreementDialog dialog(nullptr, true);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Licence Agreement"));
    EXPECT_TRUE(dialog.licenceText()->isReadOnly());
    // Shown as plain text: the agreement's first line, not a fall-back sentence.
    EXPECT_TRUE(dialog.licenceText()->toPlainText().contains(QLatin1String("PLENORA PLAYER")));
    EXPECT_FALSE(dialog.disagreeButton()->isEnabled());
    EXPECT_TRUE(dialog.agreeButton()->isEnabled());

    // Queued before showAndExec blocks, the click is delivered by the dialog's own event loop;
    // without it the test would wait for a user.
    QTimer::singleShot(0, [&] {
        dialog.grab().save(QStringLiteral("licence-agreement.png"));
        dialog.agreeButton()->click();
    });
    EXPECT_TRUE(dialog.showAndExec());
}

TEST(LicenceAgreement, DisagreeRejectsWhenTheUserMustAnswer)
{
    LicenceAgreementDialog dialog(nullptr, false);
    ASSERT_TRUE(dialog.disagreeButton()->isEnabled());
    QTimer::singleShot(0, dialog.disagreeButton(), &QPushButton::click);
    EXPECT_FALSE(dialog.showAndExec());
}

} // namespace
