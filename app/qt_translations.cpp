/*
 * Keeps at most one toolkit translator in force, remembered in a static pointer; the old one is
 * dropped before the new one is tried, so a failed load leaves none.
 */
#include "app/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace qmon::app {

bool InstallQtTranslations(const std::string& locale) {
    static QTranslator* installed = nullptr;
    if (installed != nullptr) {
        QCoreApplication::removeTranslator(installed);
        delete installed;
        installed = nullptr;
    }
    if (locale.empty()) {
        return false;
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    // "qtbase_de_DE.qm", then "qtbase_de.qm".
    if (!translator->load(QLocale(QString::fromStdString(locale)), QStringLiteral("qtbase"),
                          QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // Without this, the application object, its parent, would keep the unused translator until
        // it is destroyed itself.
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    installed = translator;
    return true;
}

} // namespace qmon::app
