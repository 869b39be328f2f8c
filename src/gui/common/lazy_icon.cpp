/*
 * Wraps a QIcon around an engine that defers building the real icon until it is first painted or
 * measured. All copies of one icon share a single Shared record, so make() runs at most once and
 * every clone sees the result.
 */
#include "common/lazy_icon.h"

#include <QFile>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <utility>

namespace brimlo::gui {

namespace {

// Forwards every question to the real icon, made on the first one.
class LazyIconEngine : public QIconEngine {
public:
    // Held by shared_ptr and handed to each clone, so the first clone to build the icon builds it
    // for all of them.
    struct Shared {
        std::function<QIcon()> make;
        std::function<bool()> isNull;
        QIcon icon;
        bool made = false;
    };

    explicit LazyIconEngine(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override {
        if (m_shared->made)
            return m_shared->icon.isNull();
        // Before the icon is built, it counts as not null unless an isNull check was given and
        // returns true, so setting it never triggers a load.
        return m_shared->isNull && m_shared->isNull();
    }
    QString key() const override { return QStringLiteral("brimlo-lazy"); }
    QIconEngine* clone() const override { return new LazyIconEngine(m_shared); }

private:
    const QIcon& icon() {
        if (!m_shared->made) {
            // Set before make() runs, so a nested query during make() returns the still-empty icon
            // instead of recursing.
            m_shared->made = true;
            if (m_shared->make)
                m_shared->icon = std::exchange(m_shared->make, {})();
        }
        return m_shared->icon;
    }

    std::shared_ptr<Shared> m_shared;
};

} // namespace

QIcon lazyIcon(std::function<QIcon()> make, std::function<bool()> isNull) {
    auto shared = std::make_shared<LazyIconEngine::Shared>();
    shared->make = std::move(make);
    shared->isNull = std::move(isNull);
    return QIcon(new LazyIconEngine(std::move(shared)));
}

QIcon lazyFileIcon(const QString& path) {
    return lazyIcon(
        [path] {
            const QPixmap picture(path);
            return picture.isNull() ? QIcon() : QIcon(picture);
        },
        [path] { return !QFile::exists(path); });
}

} // namespace brimlo::gui
