#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QString>
#include <QVariant>

// One document tab: its text, font, colour and data (the key of its page).
class TabBarTab : public QObject
{
    Q_OBJECT
public:
    TabBarTab(const QString& text, const QFont& font, const QColor& colour);

    QString text;
    QFont font;
    QColor colour;
    QVariant data;
};
