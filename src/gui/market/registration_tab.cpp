/*
 * Builds the item and paid-service widgets of the registration tab and keeps them in step with a
 * market::RegistrationForm that holds the item and service values. User edits go one way: each
 * signal handler writes the change into the form, often through a form method that may adjust
 * other values, and then calls refresh. Refresh pushes the form's values back into the widgets
 * with signals blocked. m_refreshing marks those pushes, so handlers that still fire, such as
 * combo index and description changes, do not write back. RegistrationTab owns the form, places an
 * ItemFields on its left and the services panel on its right, and answers the form's message and
 * focus requests as its port.
 */
#include "market/registration_tab.h"

#include "common/dialogs.h"
#include "common/qt_text.h"
#include "market/registration_sender.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QUrl>

namespace brimlo::gui {

namespace {

// Placeholder entries. kNoGame fills the game and kind combos when no games are set, and kNoServer
// fills the server combo when the current game has no servers. Handlers recognise them through
// m_games and the game's server list, never by their text.
constexpr const char* kNoGame = "게임을 등록해 주세요.";
constexpr const char* kNoServer = "서버를 등록해 주세요.";

// Converts UTF-8 to a QString and turns every CRLF pair into a single LF; a lone CR or LF stays as
// it is.
QString shown(const std::string& utf8) {
    // Texts keep the line breaks the server's and the form's messages use.
    return fromUtf8(utf8).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Sets the text only when it differs, so a field the user is typing in keeps its cursor and
// selection when refresh writes the same value back. Signals are blocked while it is set, so no
// textChanged listener sees the change.
void setTextQuietly(QLineEdit* edit, const std::string& utf8) {
    const QString text = fromUtf8(utf8);
    if (edit->text() == text)
        return;
    QSignalBlocker block(edit);
    edit->setText(text);
}

// Creates a label owned by parent at a fixed geometry and returns it, so callers can keep the
// labels whose text or visibility change later.
QLabel* label(const QString& text, const QRect& r, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setGeometry(r);
    return l;
}

} // namespace

// ---------------------------------------------------------------- item fields

ItemFields::ItemFields(market::RegistrationForm& form, QWidget* parent)
    : QWidget(parent), m_form(form), m_units(font()) {
    // All geometry is in dialog units derived from the widget's font, so the layout scales with
    // it. kHeight is the fixed height the tab also gives its services panel.
    const DialogUnits& u = m_units;
    resize(u.size(240, kHeight));

    label(QStringLiteral("게임"), u.rect(4, 6, 24, 10), this);
    m_game = new QComboBox(this);
    m_game->setObjectName(QStringLiteral("regGame"));
    m_game->setGeometry(u.rect(30, 4, 82, 12));
    label(QStringLiteral("서버"), u.rect(116, 6, 20, 10), this);
    m_server = new QComboBox(this);
    m_server->setObjectName(QStringLiteral("regServer"));
    m_server->setGeometry(u.rect(138, 4, 98, 12));

    label(QStringLiteral("구분"), u.rect(4, 22, 24, 10), this);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(QStringLiteral("regKind"));
    m_kind->setGeometry(u.rect(30, 20, 82, 12));
    m_sell = new QRadioButton(QStringLiteral("팝니다"), this);
    m_sell->setGeometry(u.rect(116, 21, 44, 10));
    m_buy = new QRadioButton(QStringLiteral("삽니다"), this);
    m_buy->setGeometry(u.rect(164, 21, 44, 10));
    auto* saleGroup = new QButtonGroup(this);
    saleGroup->addButton(m_sell);
    saleGroup->addButton(m_buy);
    // Sale starts selected; refresh later overwrites both radios from the form's sell flag.
    m_sell->setChecked(true);

    m_split = new QCheckBox(QStringLiteral("분할판매"), this);
    m_split->setGeometry(u.rect(30, 35, 52, 10));
    m_immediate = new QCheckBox(QStringLiteral("즉시판매"), this);
    m_immediate->setGeometry(u.rect(84, 35, 52, 10));
    m_store = new QCheckBox(QStringLiteral("개인상점에 등록"), this);
    m_store->setGeometry(u.rect(138, 35, 98, 10));

    m_quantityLabel = label(QStringLiteral("판매수량"), u.rect(4, 50, 26, 10), this);
    m_quantity = new QLineEdit(this);
    m_quantity->setObjectName(QStringLiteral("regQuantity"));
    m_quantity->setGeometry(u.rect(30, 48, 90, 12));
    m_quantityCaption = label({}, u.rect(124, 50, 112, 10), this);

    label(QStringLiteral("제목"), u.rect(4, 64, 24, 10), this);
    m_title = new QLineEdit(this);
    m_title->setObjectName(QStringLiteral("regTitle"));
    m_title->setGeometry(u.rect(30, 62, 206, 12));

    // The single price row and the split rows (unit price, maximum and minimum quantity) occupy
    // the same place at y 76 to 78. Refresh shows exactly one of the two sets, chosen by the
    // layout's splitRows.
    m_priceLabel = label(QStringLiteral("가격"), u.rect(4, 78, 24, 10), this);
    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("regPrice"));
    m_price->setGeometry(u.rect(30, 76, 70, 12));
    m_priceHint = label(QStringLiteral("※ 숫자만 입력하세요"), u.rect(104, 78, 90, 10), this);
    m_priceCaption = label({}, u.rect(30, 90, 206, 10), this);

    m_unitPriceLabel = label(QStringLiteral("판매가격"), u.rect(4, 78, 26, 10), this);
    m_unitPrice = new QLineEdit(this);
    m_unitPrice->setObjectName(QStringLiteral("regUnitPrice"));
    m_unitPrice->setGeometry(u.rect(30, 76, 60, 12));
    m_unitLabel = label(QStringLiteral("100만 게임머니 당"), u.rect(94, 78, 120, 10), this);
    m_maxLabel = label(QStringLiteral("최대 판매수량 :"), u.rect(4, 92, 52, 10), this);
    m_maxQuantity = new QLineEdit(this);
    m_maxQuantity->setObjectName(QStringLiteral("regMaxQuantity"));
    m_maxQuantity->setGeometry(u.rect(56, 90, 40, 12));
    m_minLabel = label(QStringLiteral("최소 판매수량 :"), u.rect(104, 92, 52, 10), this);
    m_minQuantity = new QLineEdit(this);
    m_minQuantity->setObjectName(QStringLiteral("regMinQuantity"));
    m_minQuantity->setGeometry(u.rect(156, 90, 40, 12));

    label(QStringLiteral("상세설명"), u.rect(4, 106, 26, 10), this);
    m_description = new QPlainTextEdit(this);
    m_description->setObjectName(QStringLiteral("regDescription"));
    m_description->setGeometry(u.rect(30, 104, 206, 56));

    // Three picture rows 14 units apart from y 164: row 0 at 164, row 1 at 178, row 2 at 192. The
    // path edits are read-only and change only through the browse button, which either clears a
    // set path or opens the picker.
    for (int i = 0; i < 3; ++i) {
        const int y = 164 + i * 14;
        label(QStringLiteral("그림%1").arg(i + 1), u.rect(4, y + 2, 26, 10), this);
        m_images[i] = new QLineEdit(this);
        m_images[i]->setObjectName(QStringLiteral("regImage%1").arg(i + 1));
        m_images[i]->setReadOnly(true);
        m_images[i]->setGeometry(u.rect(30, y, 120, 12));
        m_browse[i] = new QPushButton(QStringLiteral("찾아보기"), this);
        m_browse[i]->setGeometry(u.rect(154, y, 40, 12));
        m_preview[i] = new QPushButton(QStringLiteral("미리보기"), this);
        m_preview[i]->setGeometry(u.rect(198, y, 38, 12));
        connect(m_browse[i], &QPushButton::clicked, this, [this, i] { onBrowse(i); });
        // Preview opens the path shown in the edit as a local file with the desktop's default
        // handler; refresh shows the button only when a path is set.
        connect(m_preview[i], &QPushButton::clicked, this,
                [this, i] { QDesktopServices::openUrl(QUrl::fromLocalFile(m_images[i]->text())); });
    }

    // Default picker, replaceable for tests. An empty return counts as a cancelled dialog, and
    // onBrowse then does nothing.
    choosePicture = [](QWidget* parent) {
        return QFileDialog::getOpenFileName(parent, QStringLiteral("그림 파일 선택"), {},
                                            QStringLiteral("그림 파일 (*.gif *.GIF *.jpg *.JPG *.jpeg *.JPEG)"));
    };

    // An index inside m_games selects that game, and any other index (the placeholder, or -1)
    // clears the choice. chooseGame's result tells whether premium is booked and is passed on
    // through gameChanged. Servers and kinds are rebuilt before refresh because both depend on the
    // game just chosen.
    connect(m_game, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing)
            return;
        const bool premium = index >= 0 && index < static_cast<int>(m_games.size())
                                 ? m_form.chooseGame(m_games[index].info.name, m_games[index].info)
                                 : m_form.chooseGame({}, {});
        fillServers();
        fillKinds();
        refresh();
        emit gameChanged(premium);
    });
    // Stores the server only when the current game has real servers; while the placeholder is
    // shown, the form keeps an empty server.
    connect(m_server, &QComboBox::currentIndexChanged, this, [this] {
        if (m_refreshing)
            return;
        const int g = m_game->currentIndex();
        const bool real = g >= 0 && g < static_cast<int>(m_games.size()) && !m_games[g].servers.empty();
        m_form.item().server = real ? toUtf8(m_server->currentText()) : std::string();
    });
    // Ignored while only the placeholder is listed, so its index 0 never reaches chooseKind.
    // Otherwise indices 0, 1 and 2 are the three kinds fillKinds adds.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (m_refreshing || m_games.empty())
            return;
        m_form.chooseKind(index);
        refresh();
    });
    // Only the sell radio is connected. The two radios are exclusive in one group, so choosing buy
    // toggles sell off and arrives here with on false. saleChanged lets the tab show or hide its
    // services panel.
    connect(m_sell, &QRadioButton::toggled, this, [this](bool on) {
        if (m_refreshing)
            return;
        m_form.setSell(on);
        refresh();
        emit saleChanged();
    });
    connect(m_split, &QCheckBox::toggled, this, [this](bool on) {
        if (m_refreshing)
            return;
        m_form.setSplit(on);
        refresh();
    });
    // These flags go straight into the form item without a refresh, so any layout that depends on
    // them changes only at the next refresh.
    connect(m_immediate, &QCheckBox::toggled, this, [this](bool on) { m_form.item().immediate = on; });
    connect(m_store, &QCheckBox::toggled, this, [this](bool on) { m_form.item().store = on; });
    // textEdited fires only for user typing, never for setText from refresh, so the text handlers
    // need no m_refreshing guard. Quantity goes through typeQuantity, which may reshape the value,
    // and refresh shows the result.
    connect(m_quantity, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_form.typeQuantity(toUtf8(t));
        refresh();
    });
    connect(m_title, &QLineEdit::textEdited, this, [this](const QString& t) { m_form.item().title = toUtf8(t); });
    // typePrice may rewrite the typed price, and refresh puts the form's version back into the
    // edit. The cursor is then moved to the end of whatever text refresh left.
    connect(m_price, &QLineEdit::textEdited, this, [this](const QString& t) {
        m_form.typePrice(toUtf8(t));
        refresh();
        m_price->setCursorPosition(m_price->text().size());
    });
    connect(m_unitPrice, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_form.item().unitPrice = toUtf8(t); });
    connect(m_maxQuantity, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_form.item().maxQuantity = toUtf8(t); });
    connect(m_minQuantity, &QLineEdit::textEdited, this,
            [this](const QString& t) { m_form.item().minQuantity = toUtf8(t); });
    // QPlainTextEdit offers textChanged, which also fires when refresh calls setPlainText. The
    // m_refreshing guard keeps that echo from being written back to the form.
    connect(m_description, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_refreshing)
            m_form.item().description = toUtf8(m_description->toPlainText());
    });

    // Starts with an empty list, so the combos show placeholders and the form has no game chosen.
    setGames({});
}

// Replaces the game list and selects the first entry. The combo is filled with its signals blocked
// and under m_refreshing, so the index handler does not run. The form's game is then set directly,
// and servers, kinds and the remaining widgets are rebuilt in that order because each step reads
// what the previous one stored.
void ItemFields::setGames(const std::vector<GameChoice>& games) {
    m_games = games;
    {
        m_refreshing = true;
        QSignalBlocker block(m_game);
        m_game->clear();
        for (const GameChoice& g : m_games)
            m_game->addItem(fromUtf8(g.info.name));
        if (m_games.empty())
            m_game->addItem(QString::fromUtf8(kNoGame));
        m_game->setCurrentIndex(0);
        m_refreshing = false;
    }
    // Makes the same choice the game handler makes for index 0: the first game, or no game when
    // the list is empty.
    if (m_games.empty())
        m_form.chooseGame({}, {});
    else
        m_form.chooseGame(m_games[0].info.name, m_games[0].info);
    fillServers();
    fillKinds();
    refresh();
}

// Lists the servers of the game at the combo's current index, or the placeholder when there are
// none. Stores the first real server in the form, or an empty server when the game has none. The
// server handler is blocked here, so the form's server is set directly.
void ItemFields::fillServers() {
    m_refreshing = true;
    QSignalBlocker block(m_server);
    m_server->clear();
    const int g = m_game->currentIndex();
    const bool real = g >= 0 && g < static_cast<int>(m_games.size());
    if (real)
        for (const std::string& s : m_games[g].servers)
            m_server->addItem(fromUtf8(s));
    if (m_server->count() == 0)
        m_server->addItem(QString::fromUtf8(kNoServer));
    m_server->setCurrentIndex(0);
    m_form.item().server = real && !m_games[g].servers.empty() ? m_games[g].servers[0] : std::string();
    m_refreshing = false;
}

// Rebuilds the kind combo: the placeholder alone when there are no games, otherwise two fixed
// kinds followed by the chosen game's money name, with the form's current kind selected. The
// form's gameInfo must already be set, so this runs after chooseGame.
void ItemFields::fillKinds() {
    m_refreshing = true;
    QSignalBlocker block(m_kind);
    m_kind->clear();
    if (m_games.empty()) {
        m_kind->addItem(QString::fromUtf8(kNoGame));
    } else {
        m_kind->addItem(QStringLiteral("아이템"));
        m_kind->addItem(QStringLiteral("계정"));
        m_kind->addItem(fromUtf8(m_form.item().gameInfo.moneyName));
        m_kind->setCurrentIndex(m_form.item().kind);
    }
    m_refreshing = false;
}

// Kept for formLayout, which uses it to decide whether the store box is shown.
void ItemFields::setMemberHasStore(bool hasStore) {
    m_hasStore = hasStore;
    refresh();
}

// Pushes every item value of the form into the widgets and applies the layout. Radio, check and
// kind changes are made with signals blocked, and text fields go through setTextQuietly.
// m_refreshing covers the description and any signal left unblocked. formLayout gets default
// service values, since only the item rows are laid out here.
void ItemFields::refresh() {
    m_refreshing = true;
    const market::ItemValues& v = m_form.item();
    const market::FormLayout l = market::formLayout(v, market::ServiceValues{}, m_hasStore);
    {
        QSignalBlocker a(m_sell), b(m_buy), c(m_split), d(m_immediate), e(m_store), f(m_kind);
        m_sell->setChecked(v.sell);
        m_buy->setChecked(!v.sell);
        m_split->setChecked(v.split);
        m_immediate->setChecked(v.immediate);
        m_store->setChecked(v.store);
        // With no games only the placeholder kind exists, so the form's kind index is not applied.
        if (!m_games.empty())
            m_kind->setCurrentIndex(v.kind);
    }
    m_split->setVisible(l.saleChecks);
    m_immediate->setVisible(l.saleChecks);
    m_store->setVisible(l.storeCheck);
    setTextQuietly(m_quantity, v.quantity);
    setTextQuietly(m_title, v.title);
    setTextQuietly(m_price, v.price);
    setTextQuietly(m_unitPrice, v.unitPrice);
    setTextQuietly(m_maxQuantity, v.maxQuantity);
    setTextQuietly(m_minQuantity, v.minQuantity);
    // Compared first, so an unchanged description keeps the user's cursor. When the text is set,
    // textChanged fires and is ignored because m_refreshing is true.
    if (m_description->toPlainText() != fromUtf8(v.description))
        m_description->setPlainText(fromUtf8(v.description));
    for (int i = 0; i < 3; ++i) {
        setTextQuietly(m_images[i], v.images[i]);
        // The browse button changes its caption while a path is set, matching onBrowse, which
        // clears a set path instead of opening the picker.
        m_browse[i]->setText(v.images[i].empty() ? QStringLiteral("찾아보기") : QStringLiteral("취소"));
        m_preview[i]->setVisible(!v.images[i].empty());
    }

    for (QWidget* w : std::initializer_list<QWidget*>{m_quantityLabel, m_quantity, m_quantityCaption})
        w->setVisible(l.quantityRow);
    // The quantity caption shows the money name in parentheses, or nothing when the game has none;
    // a money name M gives (M).
    const std::string money = v.gameInfo.moneyName;
    m_quantityCaption->setText(money.empty() ? QString() : QStringLiteral("(%1)").arg(fromUtf8(money)));
    // Exactly one price layout is visible: the single price row when splitRows is false, and the
    // unit price with maximum and minimum quantity when it is true.
    for (QWidget* w : std::initializer_list<QWidget*>{m_priceLabel, m_price, m_priceHint, m_priceCaption})
        w->setVisible(!l.splitRows);
    for (QWidget* w : std::initializer_list<QWidget*>{m_unitPriceLabel, m_unitPrice, m_unitLabel, m_maxLabel,
                                                      m_maxQuantity, m_minLabel, m_minQuantity})
        w->setVisible(l.splitRows);
    // The price caption is derived afresh from the stored price text on every refresh.
    m_priceCaption->setText(fromUtf8(market::priceEntry(v.price, {}).caption));
    // Falls back to a fixed text when the game gives no unit label; otherwise the game's label is
    // followed by a space and a fixed suffix.
    m_unitLabel->setText(v.gameInfo.unitLabel.empty() ? QStringLiteral("100만 게임머니 당")
                                                      : fromUtf8(v.gameInfo.unitLabel) + QStringLiteral(" 당"));
    m_refreshing = false;
}

// Moves keyboard focus to the widget of a form field, used when the form points at a field to
// correct. A field with no widget here leaves focus unchanged.
void ItemFields::focusField(market::Field field) {
    using market::Field;
    QWidget* w = nullptr;
    switch (field) {
    case Field::Game:
        w = m_game;
        break;
    case Field::Server:
        w = m_server;
        break;
    case Field::Kind:
        w = m_kind;
        break;
    case Field::Quantity:
        w = m_quantity;
        break;
    case Field::Title:
        w = m_title;
        break;
    case Field::Price:
        w = m_price;
        break;
    case Field::Description:
        w = m_description;
        break;
    case Field::UnitPrice:
        w = m_unitPrice;
        break;
    case Field::MaxQuantity:
        w = m_maxQuantity;
        break;
    case Field::MinQuantity:
        w = m_minQuantity;
        break;
    case Field::Image1:
    case Field::Image2:
    case Field::Image3:
        // Relies on Image1, Image2 and Image3 being consecutive enum values; Image2 gives index 1,
        // the second browse button. Focus goes to the button because the path edit is read-only.
        w = m_browse[static_cast<int>(field) - static_cast<int>(Field::Image1)];
        break;
    default:
        break;
    }
    if (w)
        w->setFocus(Qt::OtherFocusReason);
}

// Toggles picture slot i (0 to 2). A set path is cleared. An empty slot opens the picker, checks
// the chosen file, and stores its path only when checkPicture's result yields no message.
// picturesChanged is emitted only when the slot actually changed.
void ItemFields::onBrowse(int i) {
    std::string& path = m_form.item().images[i];
    if (!path.empty()) {
        path.clear();
        refresh();
        emit picturesChanged();
        return;
    }
    const QString chosen = choosePicture ? choosePicture(this) : QString();
    if (chosen.isEmpty())
        return;
    // Checked now by what the file holds, and again before it is sent.
    if (const char* message = market::pictureMessage(market::checkPicture(chosen.toStdString()))) {
        // A refused file leaves the slot empty. Its message goes to messageBox when one is set,
        // with CRLF turned into LF.
        if (messageBox)
            messageBox(shown(message));
        return;
    }
    // toStdString gives the path as UTF-8, the same form checkPicture was given.
    path = chosen.toStdString();
    refresh();
    emit picturesChanged();
}

// ---------------------------------------------------------------- the tab

RegistrationTab::RegistrationTab(QWidget* parent) : QWidget(parent), m_units(font()) {
    // The fields sit at the origin and the services panel beside them at x 244, both kHeight units
    // tall.
    const DialogUnits& u = m_units;
    setObjectName(QStringLiteral("registrationTab"));
    m_fields = new ItemFields(m_form, this);
    m_fields->move(0, 0);
    // Picture refusals from the fields appear as information dialogs owned by the tab.
    m_fields->messageBox = [this](const QString& t) { Dialogs::information(this, t); };

    m_services = new QWidget(this);
    m_services->setGeometry(u.rect(244, 0, 150, ItemFields::kHeight));
    QWidget* s = m_services;
    m_premium = new QCheckBox(QStringLiteral("프리미엄 서비스"), s);
    m_premium->setGeometry(u.rect(0, 4, 90, 10));
    m_mainPage = new QRadioButton(QStringLiteral("팝니다 메인"), s);
    m_mainPage->setGeometry(u.rect(8, 16, 62, 10));
    m_serverPage = new QRadioButton(QStringLiteral("서버별 메인"), s);
    m_serverPage->setGeometry(u.rect(74, 16, 62, 10));
    auto* pages = new QButtonGroup(s);
    pages->addButton(m_mainPage);
    pages->addButton(m_serverPage);
    m_mainPage->setChecked(true);
    // Two exclusive rank radios whose captions are set by showCosts from formLayout; the first
    // starts checked, matching premiumRank 0.
    auto* ranks = new QButtonGroup(s);
    for (int i = 0; i < 2; ++i) {
        m_rank[i] = new QRadioButton(s);
        m_rank[i]->setGeometry(u.rect(8 + i * 42, 28, 40, 10));
        ranks->addButton(m_rank[i]);
    }
    m_rank[0]->setChecked(true);
    // Hour edits start at 1. readServices copies their text into the form unparsed, and costTexts
    // works from that text.
    m_premiumHours = new QLineEdit(QStringLiteral("1"), s);
    m_premiumHours->setGeometry(u.rect(96, 27, 20, 12));
    m_premiumRate = label({}, u.rect(8, 41, 60, 10), s);
    m_premiumCost = label({}, u.rect(96, 41, 54, 10), s);

    m_tab = new QCheckBox(QStringLiteral("탭색 입히기"), s);
    m_tab->setGeometry(u.rect(0, 56, 70, 10));
    m_tabHours = new QLineEdit(QStringLiteral("1"), s);
    m_tabHours->setGeometry(u.rect(96, 55, 20, 12));
    m_tabRate = label({}, u.rect(8, 69, 60, 10), s);
    m_tabCost = label({}, u.rect(96, 69, 54, 10), s);

    m_icon = new QCheckBox(QStringLiteral("아이콘 붙이기"), s);
    m_icon->setGeometry(u.rect(0, 84, 70, 10));
    m_iconKind = new QComboBox(s);
    m_iconKind->setGeometry(u.rect(8, 96, 60, 12));
    m_iconKind->addItems({QStringLiteral("H 아이콘"), QStringLiteral("I 아이콘"), QStringLiteral("본주소유")});
    m_iconHours = new QLineEdit(QStringLiteral("1"), s);
    m_iconHours->setGeometry(u.rect(96, 96, 20, 12));
    m_iconRate = label({}, u.rect(8, 111, 60, 10), s);
    m_iconCost = label({}, u.rect(96, 111, 54, 10), s);

    // Payment choice. Only m_points is read, as payWithPoints, and m_money is kept as its checked
    // complement.
    m_money = new QRadioButton(QStringLiteral("rez"), s);
    m_money->setGeometry(u.rect(8, 126, 36, 10));
    m_points = new QRadioButton(QStringLiteral("rezi"), s);
    m_points->setGeometry(u.rect(48, 126, 36, 10));
    auto* pay = new QButtonGroup(s);
    pay->addButton(m_money);
    pay->addButton(m_points);
    m_money->setChecked(true);
    label(QStringLiteral("총결제금액"), u.rect(0, 140, 50, 10), s);
    m_total = label(QStringLiteral("원"), u.rect(56, 140, 90, 10), s);
    m_total->setObjectName(QStringLiteral("regTotal"));
    m_waiting = label(QStringLiteral("최장  분후"), u.rect(0, 154, 70, 10), s);
    label(QStringLiteral("게시가능"), u.rect(74, 154, 40, 10), s);

    m_register = new QPushButton(QStringLiteral("물품등록"), this);
    m_register->setObjectName(QStringLiteral("regRegister"));
    m_register->setGeometry(u.rect(330, 190, 60, 16));
    connect(m_register, &QPushButton::clicked, this, &RegistrationTab::registerRequested);

    // Copies every service widget into the form and then redraws the cost labels. The order
    // matters because showCosts reads only the form.
    auto changed = [this] {
        readServices();
        showCosts();
    };
    // Also asks for the waiting time of the premium band now chosen, but only while premium is
    // ticked. The request carries the service type the form computes.
    auto bandChanged = [this, changed] {
        changed();
        if (m_form.services().premium)
            emit waitingTimeWanted(QString::fromLatin1(market::premiumServiceType(m_form.services())));
    };
    // One radio of each exclusive pair is connected. Switching to the other radio toggles this one
    // off, so a single handler sees every change.
    connect(m_premium, &QCheckBox::toggled, this, bandChanged);
    connect(m_mainPage, &QRadioButton::toggled, this, bandChanged);
    connect(m_rank[0], &QRadioButton::toggled, this, bandChanged);
    connect(m_tab, &QCheckBox::toggled, this, changed);
    connect(m_icon, &QCheckBox::toggled, this, changed);
    connect(m_points, &QRadioButton::toggled, this, changed);
    for (QLineEdit* e : {m_premiumHours, m_tabHours, m_iconHours})
        connect(e, &QLineEdit::textEdited, this, changed);
    // activated fires only for user picks, not for setCurrentIndex in refresh. The icon kind goes
    // through chooseIcon rather than readServices, and refresh shows whatever the form set.
    connect(m_iconKind, &QComboBox::activated, this, [this](int index) {
        m_form.chooseIcon(index);
        refresh();
    });
    // A sale/purchase switch in the fields can show or hide the services panel, so the whole tab
    // refreshes.
    connect(m_fields, &ItemFields::saleChanged, this, [this] { refresh(); });
    // premium is what chooseGame returned for the new game; the waiting time is asked again only
    // when premium is booked.
    connect(m_fields, &ItemFields::gameChanged, this, [this](bool premium) {
        if (premium)
            emit waitingTimeWanted(QString::fromLatin1(market::premiumServiceType(m_form.services())));
    });
    refresh();
}

// Stores the rates costTexts uses and redraws the costs at once.
void RegistrationTab::setRates(const market::ServiceRates& rates) {
    m_rates = rates;
    showCosts();
}

// Shows the waiting time for the premium band, with minutes inserted as given.
void RegistrationTab::setWaitingTime(const QString& minutes) {
    m_waiting->setText(QStringLiteral("최장 %1 분후").arg(minutes));
}

// Copies the service widgets into the form's service values; page and rank become 0 or 1 depending
// on which radio is checked. The icon kind is not read here because chooseIcon sets it.
void RegistrationTab::readServices() {
    market::ServiceValues& s = m_form.services();
    s.premium = m_premium->isChecked();
    s.premiumPage = m_serverPage->isChecked() ? 1 : 0;
    s.premiumRank = m_rank[1]->isChecked() ? 1 : 0;
    s.premiumHours = toUtf8(m_premiumHours->text());
    s.tab = m_tab->isChecked();
    s.tabHours = toUtf8(m_tabHours->text());
    s.icon = m_icon->isChecked();
    s.iconHours = toUtf8(m_iconHours->text());
    s.payWithPoints = m_points->isChecked();
}

// Redraws the rank captions and cost labels from the form and m_rates. Each rate label joins a
// rate text and an hours text with one space. formLayout is called here only for its rank labels.
void RegistrationTab::showCosts() {
    const market::ServiceValues& s = m_form.services();
    const market::FormLayout l = market::formLayout(m_form.item(), s, false);
    m_rank[0]->setText(QString::fromUtf8(l.rankLabels[0]));
    m_rank[1]->setText(QString::fromUtf8(l.rankLabels[1]));
    const market::CostTexts t = market::costTexts(s, m_rates);
    m_premiumRate->setText(fromUtf8(t.premiumRate) + QLatin1Char(' ') + fromUtf8(t.premiumHours));
    m_premiumCost->setText(fromUtf8(t.premiumCost));
    m_tabRate->setText(fromUtf8(t.tabRate) + QLatin1Char(' ') + fromUtf8(t.tabHours));
    m_tabCost->setText(fromUtf8(t.tabCost));
    m_iconRate->setText(fromUtf8(t.iconRate) + QLatin1Char(' ') + fromUtf8(t.iconHours));
    m_iconCost->setText(fromUtf8(t.iconCost));
    m_total->setText(fromUtf8(t.total));
}

// Pushes the form's service values into the widgets with all their signals blocked, so no handler
// rewrites the form. It then refreshes the item fields, shows the services panel only for a sale,
// and redraws the costs.
void RegistrationTab::refresh() {
    const market::ServiceValues& s = m_form.services();
    {
        QSignalBlocker a(m_premium), b(m_mainPage), c(m_serverPage), d(m_rank[0]), e(m_rank[1]), f(m_tab), g(m_icon),
            h(m_iconKind), i(m_money), j(m_points);
        m_premium->setChecked(s.premium);
        m_mainPage->setChecked(s.premiumPage == 0);
        m_serverPage->setChecked(s.premiumPage == 1);
        m_rank[0]->setChecked(s.premiumRank == 0);
        m_rank[1]->setChecked(s.premiumRank == 1);
        m_tab->setChecked(s.tab);
        m_icon->setChecked(s.icon);
        m_iconKind->setCurrentIndex(s.iconKind);
        m_money->setChecked(!s.payWithPoints);
        m_points->setChecked(s.payWithPoints);
        setTextQuietly(m_premiumHours, s.premiumHours);
        setTextQuietly(m_tabHours, s.tabHours);
        setTextQuietly(m_iconHours, s.iconHours);
    }
    m_fields->refresh();
    m_services->setVisible(m_form.item().sell);
    showCosts();
}

// Shows the form's messages as information dialogs, with CRLF turned into LF.
void RegistrationTab::messageBox(const std::string& text) {
    Dialogs::information(this, shown(text));
}

// Focuses the hours edits and the icon list here and hands every other field to
// ItemFields::focusField.
void RegistrationTab::focus(market::Field field) {
    using market::Field;
    switch (field) {
    case Field::PremiumHours:
        m_premiumHours->setFocus(Qt::OtherFocusReason);
        break;
    case Field::TabHours:
        m_tabHours->setFocus(Qt::OtherFocusReason);
        break;
    case Field::IconHours:
        m_iconHours->setFocus(Qt::OtherFocusReason);
        break;
    case Field::Icon:
        m_iconKind->setFocus(Qt::OtherFocusReason);
        break;
    default:
        m_fields->focusField(field);
    }
}

} // namespace brimlo::gui
