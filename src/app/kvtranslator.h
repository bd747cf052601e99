#pragma once

#include <QTranslator>

// The program's translator. The "About" entries that Qt's menu bar moves into the application
// menu are translated with the main window's texts.
class KVTranslator : public QTranslator
{
    Q_OBJECT

public:
    explicit KVTranslator(QObject* parent = nullptr);
    ~KVTranslator() override;

    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
};
