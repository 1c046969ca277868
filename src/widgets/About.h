#pragma once

#include "Widget_DialogBase.h"

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

// Content of the about box: program icon, name line, version line and, in one edition, a
// contact line.
class About : public Widget_DialogBase
{
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);

    // The executable's file name without a trailing ".exe" (the match is case-sensitive).
    static QString programNameFromPath(const QString &applicationFilePath);

    QLabel *iconLabel() const { return m_pIcon; }
    QLabel *nameLabel() const { return m_pName; }
    QLabel *versionLabel() const { return m_pVersion; }
    QLabel *contactLabel() const { return m_pEmail; }

private:
    void setupForm();

    QHBoxLayout *m_pLayout = nullptr;
    QVBoxLayout *m_pIconLayout = nullptr;
    QVBoxLayout *m_pTextLayout = nullptr;
    QLabel *m_pIcon = nullptr;
    QLabel *m_pName = nullptr;
    QLabel *m_pVersion = nullptr;
    QLabel *m_pEmail = nullptr;
};
