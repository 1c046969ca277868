/*
 * Limits a line edit to dotted IPv4 text through a validator.
 */
#include "AddressInput.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace AddressInput {

void apply(QLineEdit *edit)
{
    // Leading zeros do not match: 0 and 70 pass, 07 does not.
    static const QRegularExpression address(QStringLiteral(
        "((25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)\\.){3}(25[0-5]|2[0-4]\\d|1\\d\\d|[1-9]?\\d)"));
    edit->setInputMask(QString());
    edit->setValidator(new QRegularExpressionValidator(address, edit));
}

} // namespace AddressInput
