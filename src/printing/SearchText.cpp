#include "printing/SearchText.h"

QString SearchText::fold(const QString& text) {
    bool plain = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            plain = false;
            break;
        }
    }
    // ASCII text has nothing to decompose: its fold is its lower case.
    if (plain) return text.isEmpty() ? QString(QLatin1String("")) : text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining ||
            category == QChar::Mark_Enclosing) {
            continue;
        }
        folded.append(c);
    }
    return folded.toCaseFolded();
}
