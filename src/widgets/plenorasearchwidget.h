#pragma once

#include <QLineEdit>

// The library's search field: Return asks for a library search of its text.
class PlenoraSearchWidget : public QLineEdit
{
    Q_OBJECT
public:
    explicit PlenoraSearchWidget(QWidget* parent = nullptr);

signals:
    void goSearch(const QString& text);

public slots:
    void searchRequested();
};
