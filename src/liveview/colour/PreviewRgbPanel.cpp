/*
 * Builds a pop-up with four rows, each a slider and a spin box kept equal to each other, and
 * carries their values in and out as bytes. A user's edit in either control ends at the slider,
 * whose change emits refreshRgbRequest(); a receiver can then read the current values with
 * getRgbValues(). In the other direction setRgbValues() takes the range from the device of the
 * current cell and writes the values with signals blocked. The row order colour, brightness,
 * contrast, saturation is shared by the constructor, the getter and the setter, and has to change
 * in all three together.
 */
#include "PreviewRgbPanel.h"

#include "EnterKey.h"
#include "KVDevice.h"
#include "KVGroupChannel.h"
#include "LanguageTable.h"
#include "Model_ServiceLocator.h"
#include "PreviewVideoFrame.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpacerItem>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Both limits fit the quint8 in which the values travel.
constexpr int kDefaultMax = 63;
constexpr int kWideMax = 255;

} // namespace

PreviewRgbPanel::PreviewRgbPanel(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("PreviewRgbPanel"));
    resize(253, 205);
    // Must exist before the first addRow(), which reaches it through layout() and casts it without
    // a check.
    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    m_rows[0] = addRow("horizontalLayout", "mColor", "mColorSpinBox", "rgb-color", 404, 405);
    m_rows[1] = addRow("horizontalLayout_2", "mBrightness", "mBrightnessSpinBox",
                       "rgb-brightness", 406, 407);
    m_rows[2] = addRow("horizontalLayout_3", "mContrast", "mContrastSpinBox", "rgb-contrast",
                       408, 409);
    m_rows[3] = addRow("horizontalLayout_4", "mSaturation", "mSaturationSpinbox",
                       "rgb-saturation", 410, 411);

    m_info = new QLabel(getText(412), this);
    m_info->setObjectName(QStringLiteral("rgbInfoLabel"));
    outer->addWidget(m_info);

    auto *bottom = new QHBoxLayout;
    bottom->setObjectName(QStringLiteral("horizontalLayout_5"));
    bottom->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_apply = new QPushButton(getText(414), this);
    m_apply->setObjectName(QStringLiteral("pushbutton"));
    m_apply->setFixedHeight(22);
    m_apply->setToolTip(getText(413));
    bottom->addWidget(m_apply);
    bottom->addItem(new QSpacerItem(20, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_default = new QPushButton(getText(416), this);
    EnterKey::keepOff(m_default);
    m_default->setObjectName(QStringLiteral("pushbutton"));
    m_default->setFixedHeight(22);
    m_default->setToolTip(getText(415));
    bottom->addWidget(m_default);
    outer->addLayout(bottom);

    // As a Qt::Popup the panel is a window of its own even with a parent, and a click outside
    // closes it.
    setWindowFlags(Qt::Popup);
    // Every slider move applies at once; the button stays for the style only.
    m_apply->hide();
    connect(m_apply, &QPushButton::clicked, this, &PreviewRgbPanel::refreshRgbRequest);
    // The click moves no slider here; other values appear once setRgbValues() is called with them.
    connect(m_default, &QPushButton::clicked, this, &PreviewRgbPanel::resetRgbRequest);
}

PreviewRgbPanel::Row PreviewRgbPanel::addRow(const char *layoutName, const char *prefix,
                                             const char *spinName, const char *iconName,
                                             int iconTip, int sliderTip)
{
    auto *row = new QHBoxLayout;
    row->setObjectName(QLatin1String(layoutName));
    row->setSpacing(2);
    Row r;
    r.icon = new QToolButton(this);
    r.icon->setFixedSize(20, 20);
    r.icon->setObjectName(QStringLiteral("rgbIconButton"));
    r.icon->setIcon(iconNamed(QLatin1String(iconName)));
    r.icon->setToolTip(getText(iconTip));
    r.slider = new QSlider(Qt::Horizontal, this);
    r.slider->setFixedHeight(20);
    r.slider->setRange(0, kDefaultMax);
    r.slider->setObjectName(QStringLiteral("rgbSlider"));
    r.slider->setToolTip(getText(sliderTip));
    r.spin = new QSpinBox(this);
    r.spin->setFixedSize(42, 20);
    r.spin->setRange(0, kDefaultMax);
    r.spin->setObjectName(QLatin1String(spinName));
    row->addWidget(r.icon);
    row->addWidget(r.slider);
    row->addWidget(r.spin);
    static_cast<QVBoxLayout *>(layout())->addLayout(row);
    // The two links do not run in circles, because setValue() with an unchanged value emits
    // nothing: a slider moved to 40 sets the spin box to 40, which sets the slider to 40 again and
    // ends there.
    connect(r.slider, &QSlider::valueChanged, r.spin, &QSpinBox::setValue);
    connect(r.spin, &QSpinBox::valueChanged, r.slider, &QSlider::setValue);
    // Only the slider is linked to the request. A number typed in the spin box arrives through the
    // slider, so either kind of edit gives one request, not two.
    connect(r.slider, &QSlider::valueChanged, this, &PreviewRgbPanel::refreshRgbRequest);
    return r;
}

// A null pointer skips that value, so a caller may ask for some of the four.
void PreviewRgbPanel::getRgbValues(quint8 *colour, quint8 *brightness, quint8 *contrast,
                                   quint8 *saturation) const
{
    quint8 *out[4] = {colour, brightness, contrast, saturation};
    for (int i = 0; i < 4; ++i) {
        if (out[i])
            *out[i] = quint8(m_rows[i].slider->value());
    }
}

// With 4 analog channels on kind 6, index 3 is channel number 4 and gets 63, while index 4 is
// number 5 and gets 255.
int PreviewRgbPanel::maximumFor(int deviceKind, int channelIndex, int analogCount, int current)
{
    switch (deviceKind) {
    // Hybrid recorders: analog channels come first and take 0-63, IP channels after them 0-255.
    // The comparison is of the 1-based channel number: compared with the 0-based index, the
    // first IP channel would get the analog range.
    case 6: return channelIndex + 1 > analogCount ? kWideMax : kDefaultMax;
    case 3: return kWideMax;
    case 0: return kDefaultMax;
    default: return current;
    }
}

void PreviewRgbPanel::setRgbValues(quint8 colour, quint8 brightness, quint8 contrast,
                                   quint8 saturation, quint8 mode)
{
    Q_UNUSED(mode)
    const KVGroupChannel *channel = m_cell ? m_cell->channel() : nullptr;
    // Without a cell, channel or device the ranges stay as they are, and Qt clamps the values to
    // them.
    const KVDevice *device = channel ? channel->m_device.data() : nullptr;
    if (device) {
        const int max = maximumFor(device->deviceKind(), channel->NO,
                                   device->deviceInfo().analogCount,
                                   m_rows[0].slider->maximum());
        // Both controls of a row need the same maximum: the one with the lower limit would clamp a
        // value and pass the clamped one back.
        for (const Row &r : m_rows) {
            r.slider->setMaximum(max);
            r.spin->setMaximum(max);
        }
    }
    const quint8 values[4] = {colour, brightness, contrast, saturation};
    for (int i = 0; i < 4; ++i) {
        const Row &r = m_rows[i];
        // Blocking also cuts the link between the two controls, so each is set by hand. The
        // earlier blocking state is put back, not simply cleared, in case a caller had blocked
        // them already.
        const bool sliderBlocked = r.slider->blockSignals(true);
        const bool spinBlocked = r.spin->blockSignals(true);
        r.slider->setValue(values[i]);
        r.spin->setValue(values[i]);
        r.spin->blockSignals(spinBlocked);
        r.slider->blockSignals(sliderBlocked);
    }
}

// setText() only schedules a paint, which waits for the event loop; repaint() draws the line at
// once.
void PreviewRgbPanel::setInfoText(const QString &text)
{
    m_info->setText(text);
    // Shown before the blocking adapter call that follows.
    m_info->repaint();
}

QString PreviewRgbPanel::infoText() const
{
    return m_info->text();
}
