#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

namespace parlavox::kit {
class Translator;
}

namespace parlavox::screens {

// Qt's own texts (the desktop's file dialogs, standard buttons) in the interface language:
// Qt's "qtbase" catalogue of that language, installed in the application and replaced when
// the interface language changes. English is Qt's own language and needs none.
class QtTranslations : public QObject {
    Q_OBJECT

public:
    explicit QtTranslations(kit::Translator& translator, QObject* parent = nullptr);
    ~QtTranslations() override;

    // The language Qt's texts are in now.
    QString language() const { return language_; }

private:
    void follow();

    kit::Translator& translator_;
    QTranslator catalogue_;
    bool installed_ = false;
    QString language_ = QStringLiteral("en");
};

} // namespace parlavox::screens
