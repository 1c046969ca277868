#pragma once

#include <QString>

#include <functional>

class QWidget;

// The pages' modal questions and refusals: a Widget_ConfirmBox in a Dialog_Base titled with a
// language text (1631 or 1632). Answers 0 for Yes, -1 for Cancel or close. A handler set with
// setHandler answers instead of the dialog, so tests and automated runs need no event loop.
namespace PageQuestion {

using Handler = std::function<int(int titleId, const QString &message)>;

int ask(int titleId, const QString &message, QWidget *parent = nullptr);
// The same question under a literal title (or none); a handler sees title id 0.
int askTitled(const QString &title, const QString &message, QWidget *parent = nullptr);
void setHandler(Handler handler);

} // namespace PageQuestion
