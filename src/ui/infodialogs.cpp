// The texts of the information dialogs and the About links.
#include "ui/infodialogs.h"

#include "app/openuri.h"
#include "app/settings.h"

QString aboutTemplate(const Settings &settings)
{
    // The heading ends with a space before the site name; the site name and the credit line
    // carry no markup characters and no "%", so the text stays one bold line and one "%s".
    return QStringLiteral("**")
        + QStringLiteral("Прогноз погоды на Северо-Западе РФ, республике Беларусь и республике Польша "
                         "по данным сайта ")
        + settings.serviceSiteName + QStringLiteral("**") + QStringLiteral("\n\n") + QStringLiteral("Версия %s")
        + QStringLiteral("\n") + settings.aboutCreditLine;
}

QString formatAboutText(const QString &aboutTemplate, const QString &version)
{
    QString text = aboutTemplate;
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, version);
    return text;
}

QString gesturesHeading()
{
    // The heading's spelling is kept exactly as the app has always shown it.
    return QStringLiteral("СПАВКА ПО ЖЕСТАМ");
}

QStringList gestureLines()
{
    return {
        QStringLiteral("**Двойной тап по прогнозу** - убрать/показать легенду"),
        QStringLiteral("**Свайп вниз двумя пальцами** - обновить прогноз погоды"),
        QStringLiteral("**Свайп влево** - предыдущий город из списка избранных"),
        QStringLiteral("**Свайп вправо** - следующий город из списка избранных"),
        QStringLiteral("**Щипок двумя пальцами** - увеличить/уменьшить график прогноза погоды"),
    };
}

QString InfoDialogs::contactEmail() const
{
    return appSettings().contactEmail;
}

QString InfoDialogs::webVersionUrl() const
{
    return appSettings().webVersionUrl;
}

QString InfoDialogs::downloadsUrl() const
{
    return appSettings().downloadsUrl;
}

QString InfoDialogs::aboutText(const QString &version) const
{
    return formatAboutText(aboutTemplate(appSettings()), version);
}

void InfoDialogs::openContactEmail() const
{
    launchUrl(QStringLiteral("mailto:") + appSettings().contactEmail);
}

void InfoDialogs::openWebVersion() const
{
    launchUrl(appSettings().webVersionUrl);
}

void InfoDialogs::openDownloads() const
{
    launchUrl(appSettings().downloadsUrl);
}
