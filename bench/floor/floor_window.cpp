// SPDX-License-Identifier: MIT
// The benchmark's floor: the least a Qt 6 Widgets program of this size does. One
// 538 x 529 top-level window with a title and a single text label, so that it pays
// the same start-up (platform plugin, style, font set-up) every real window pays,
// plus one 16 x 16 cell that toggles its colour on a press and repaints only itself:
// the floor for "press to changed pixels".
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

namespace {

class Cell : public QWidget
{
public:
    explicit Cell(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFixedSize(16, 16);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), m_on ? Qt::black : Qt::white);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return;
        m_on = !m_on;
        update();
    }

private:
    bool m_on = false;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Floor 538x529"));
    window.resize(538, 529);
    QLabel label(QStringLiteral("The quick brown fox jumps over the lazy dog."), &window);
    label.move(16, 16);
    // Where Rasterim's first grid cell lies, so both presses land alike.
    Cell cell(&window);
    cell.move(22, 148);
    window.show();
    return app.exec();
}
