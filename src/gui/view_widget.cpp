/*
 * One white widget that implements many ports at once: login panel, member labels, tab buttons,
 * pages, error dialog, layout, status label, settings and record buttons. The banner, the panel
 * stack, the login boxes and the status label are made in the constructor. The logged-in widgets
 * are made by ensureLoggedInWidgets, either when that layout is applied or when an accessor asks.
 * Port calls that come earlier keep their values in members (texts, captions, pressed states, the
 * selected tab, the grade), and these are applied once the widgets exist. The panel stack holds
 * the page browser at index 0 and the selling and buying trees at 1 and 2. relayout places
 * everything for m_layout on each resize, and user actions go out through on* callbacks, each
 * checked before it is called.
 */
#include "view_widget.h"

#include "dialogs.h"
#include "error_dialog.h"
#include "lazy_icon.h"
#include "text/cp949.h"
#include "ui_trace.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace brimlo::gui {

namespace {
// Passes the byte count, so the whole string is converted, not just the part before a first NUL
// byte.
QString qs(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}
std::string utf8(const QString& s) {
    return s.toUtf8().toStdString();
}

// Index i is the record button number used by m_rec, onRecordButton and setRecordButtonActive. The
// names form both object names and picture names: index 1 gives "record_pause" and
// "rec_pause_active.png".
const char* const kRecordNames[5] = {"start", "pause", "resume", "end", "cancel"};
// Tooltips in the same order as kRecordNames.
const char* const kRecordTips[5] = {"녹화시작", "일시정지", "녹화재개", "녹화완료", "녹화취소"};

// Credit grade pictures by the resource ids the core names: 237 grade 1,
// 240 grade 2, 238 grade 3, 241 grade 4, 242 grade 5, 239 grade 6.
int gradeOfResource(int id) {
    // Any other id gives 0, which setGradePicture ignores, so the grade drawn before stays. For
    // example, 240 gives 2 and so grade_2.png.
    switch (id) {
    case 237:
        return 1;
    case 240:
        return 2;
    case 238:
        return 3;
    case 241:
        return 4;
    case 242:
        return 5;
    case 239:
        return 6;
    default:
        return 0;
    }
}

// An empty, header-less tree named after its slot, used when no tree was installed, so the stack
// always has pages 1 and 2 to show.
QTreeWidget* placeholderTree(QWidget* parent, const char* name) {
    auto* tree = new QTreeWidget(parent);
    tree->setObjectName(QString::fromLatin1(name));
    tree->setHeaderHidden(true);
    return tree;
}
} // namespace

ViewWidget::ViewWidget(QString programDir, QWidget* parent) : QWidget(parent), m_programDir(std::move(programDir)) {
    setObjectName(QStringLiteral("mainView"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // Frameless and without scroll bars. It is shown in the login and logged-in layouts, at the
    // top in the first and at the bottom in the second.
    m_banner = new QTextBrowser(this);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setFrameShape(QFrame::NoFrame);
    m_banner->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_banner->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    // Page 0 of the stack is m_panelPage, the only page that exists until the trees are installed.
    m_panel = new QStackedWidget(this);
    m_panelPage = new QTextBrowser(m_panel);
    m_panelPage->setObjectName(QStringLiteral("panelPage"));
    m_panelPage->setFrameShape(QFrame::NoFrame);
    m_panelPage->setOpenExternalLinks(true);
    // Site pages and the wait page; the trees follow as panels 1 and 2.
    m_panel->addWidget(m_panelPage);

    // Login panel.
    m_idCaption = new QLabel(QStringLiteral("아이디"), this);
    m_pwdCaption = new QLabel(QStringLiteral("패스워드"), this);
    m_idEdit = new QLineEdit(this);
    m_idEdit->setObjectName(QStringLiteral("idBox"));
    // Both boxes take at most 50 characters.
    m_idEdit->setMaxLength(50);
    m_pwdEdit = new QLineEdit(this);
    m_pwdEdit->setObjectName(QStringLiteral("passwordBox"));
    m_pwdEdit->setMaxLength(50);
    m_pwdEdit->setEchoMode(QLineEdit::Password);
    m_saveId = new QCheckBox(QStringLiteral("Save Id"), this);
    m_loginButton = new QPushButton(QStringLiteral("로그인"), this);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    // onLogin may be unset; a click then does nothing.
    connect(m_loginButton, &QPushButton::clicked, this, [this] {
        if (onLogin)
            onLogin();
    });
    // Enter in the password box logs in, like the button.
    connect(m_pwdEdit, &QLineEdit::returnPressed, this, [this] {
        if (onLogin)
            onLogin();
    });
    // Enter in the id box only moves focus to the password box; it does not log in.
    connect(m_idEdit, &QLineEdit::returnPressed, m_pwdEdit, qOverload<>(&QWidget::setFocus));
    // Only the member's click writes "Save Id"; the program checking the box
    // after a settings load must not write it back.
    connect(m_saveId, &QCheckBox::clicked, this, [this](bool checked) {
        if (onSaveIdClicked)
            onSaveIdClicked(checked);
    });

    // Auto-fill lets setWhiteBackground's Window colour show.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statusLabel"));
    m_status->setAutoFillBackground(true);

    // Start hides the login boxes, the banner and the status label and sizes the panel to the
    // whole widget; no logged-in widget is made yet.
    applyLayout(agent::ViewLayout::Start);
}

void ViewWidget::ensureLoggedInWidgets() {
    // Made once for the widget's life; the flag is set before building, and later calls return
    // here at once.
    if (m_loggedInMade)
        return;
    m_loggedInMade = true;
    // Member labels.
    m_memberName = new QLabel(this);
    m_memberName->setObjectName(QStringLiteral("memberName"));
    QFont bold = m_memberName->font();
    bold.setBold(true);
    m_memberName->setFont(bold);
    m_gradeCaption = new QLabel(QStringLiteral("신용도:"), this);
    m_grade = new QLabel(this);
    m_grade->setObjectName(QStringLiteral("gradePicture"));
    m_moneyCaption = new QLabel(QStringLiteral("사용가능 rez:"), this);
    m_money = new QLabel(this);
    m_money->setObjectName(QStringLiteral("moneyLabel"));
    m_money->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_moneyUnit = new QLabel(QStringLiteral("원"), this);
    m_messageCaption = new QLabel(QStringLiteral("메시지:"), this);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_messageUnit = new QLabel(QStringLiteral("통"), this);

    // Each button captures its index i, which it passes to onTopButton.
    for (int i = 0; i < 10; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("topButton%1").arg(i));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, [this, i] {
            if (onTopButton)
                onTopButton(i);
        });
        m_top[i] = b;
        // applyTopLook reads m_topPressed, so a press set before the buttons existed is drawn now.
        applyTopLook(i);
    }
    m_tabSell = new QPushButton(this);
    m_tabSell->setObjectName(QStringLiteral("tabSelling"));
    m_tabBuy = new QPushButton(this);
    m_tabBuy->setObjectName(QStringLiteral("tabBuying"));
    for (QPushButton* b : {m_tabSell, m_tabBuy})
        b->setCheckable(true);
    // The tab is selected first (check states, trees, panel page), so the callback sees the new
    // tree already shown.
    connect(m_tabSell, &QPushButton::clicked, this, [this] {
        selectTab(agent::TradeTab::Selling);
        if (onTabClicked)
            onTabClicked(agent::TradeTab::Selling);
    });
    connect(m_tabBuy, &QPushButton::clicked, this, [this] {
        selectTab(agent::TradeTab::Buying);
        if (onTabClicked)
            onTabClicked(agent::TradeTab::Buying);
    });

    // Five record buttons with 24-pixel icons, numbered as in kRecordNames.
    for (int i = 0; i < 5; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("record_%1").arg(QLatin1String(kRecordNames[i])));
        b->setIconSize(QSize(24, 24));
        b->setAutoRaise(true);
        b->setToolTip(QString::fromUtf8(kRecordTips[i]));
        connect(b, &QToolButton::clicked, this, [this, i] {
            if (onRecordButton)
                onRecordButton(i);
        });
        m_rec[i] = b;
        applyRecordLook(i);
    }
    // Range 0..100, starting empty, with no percentage text.
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progressBar"));
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    // What the ports said before the widgets existed.
    m_memberName->setText(m_memberNameText);
    m_money->setText(m_moneyText);
    m_message->setText(m_messageText);
    for (int i = 0; i < 10; ++i)
        m_top[i]->setText(m_topCaptions[i]);
    // The captions appear only once the login layout has been applied at least once.
    if (m_tabCaptioned) {
        m_tabSell->setText(QStringLiteral("판매물품"));
        m_tabBuy->setText(QStringLiteral("구매물품"));
    }
    // m_tabSelected of 0 (no tab chosen yet) leaves both tabs unchecked.
    m_tabSell->setChecked(m_tabSelected == static_cast<int>(agent::TradeTab::Selling));
    m_tabBuy->setChecked(m_tabSelected == static_cast<int>(agent::TradeTab::Buying));

    // Shown only in the logged-in layout; the status label stays on top, as
    // when these were made before it.
    const bool in = m_layout == agent::ViewLayout::LoggedIn;
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_memberName, m_gradeCaption, m_grade, m_moneyCaption, m_money, m_moneyUnit,
                                         m_messageCaption, m_message, m_messageUnit, m_tabSell, m_tabBuy, m_progress})
        w->setVisible(in);
    for (QWidget* w : m_top)
        w->setVisible(in);
    for (QWidget* w : m_rec)
        w->setVisible(in);
    m_status->raise();
}

void ViewWidget::ensureTradeTrees() {
    // When both trees exist, nothing happens. Otherwise onTradeTreesNeeded may install real trees
    // through installTradeTrees, and any slot still empty gets a placeholder: if only the selling
    // tree was installed, buying gets an empty "buyingTree".
    if (m_sellingTree && m_buyingTree)
        return;
    if (onTradeTreesNeeded)
        onTradeTreesNeeded();
    // A nullptr argument leaves that slot as it is, since swap ignores null trees.
    if (!m_sellingTree || !m_buyingTree)
        installTradeTrees(m_sellingTree ? nullptr : placeholderTree(m_panel, "sellingTree"),
                          m_buyingTree ? nullptr : placeholderTree(m_panel, "buyingTree"));
}

// Each accessor makes what it hands out: callers may come before the layout.
QWidget* ViewWidget::sellingTree() const {
    // The accessors are const but may build widgets, hence the const_cast.
    const_cast<ViewWidget*>(this)->ensureTradeTrees();
    return m_sellingTree;
}
QWidget* ViewWidget::buyingTree() const {
    const_cast<ViewWidget*>(this)->ensureTradeTrees();
    return m_buyingTree;
}
QToolButton* ViewWidget::recordButton(int button) const {
    const_cast<ViewWidget*>(this)->ensureLoggedInWidgets();
    // at() throws std::out_of_range for any button outside 0..4.
    return m_rec.at(button);
}
QProgressBar* ViewWidget::progressBar() const {
    const_cast<ViewWidget*>(this)->ensureLoggedInWidgets();
    return m_progress;
}
QLabel* ViewWidget::memberNameLabel() const {
    const_cast<ViewWidget*>(this)->ensureLoggedInWidgets();
    return m_memberName;
}
QLabel* ViewWidget::moneyLabel() const {
    const_cast<ViewWidget*>(this)->ensureLoggedInWidgets();
    return m_money;
}
QLabel* ViewWidget::messageLabel() const {
    const_cast<ViewWidget*>(this)->ensureLoggedInWidgets();
    return m_message;
}
QLabel* ViewWidget::gradePicture() const {
    const_cast<ViewWidget*>(this)->ensureLoggedInWidgets();
    return m_grade;
}
QToolButton* ViewWidget::topButton(int index) const {
    const_cast<ViewWidget*>(this)->ensureLoggedInWidgets();
    return m_top.at(index);
}

QString ViewWidget::picturePath(const QString& name) const {
    // m_programDir is joined directly, so it must end with a separator: "/dir/" gives
    // "/dir/Images/grade_3.png".
    return m_programDir + QStringLiteral("Images/") + name;
}

// m_gradeApplied remembers the grade last loaded, so repeated layout calls with an unchanged grade
// do not reload the picture.
void ViewWidget::applyGrade() {
    // Decoded when the logged-in layout shows it, not when the core names it.
    if (!m_grade || m_layout != agent::ViewLayout::LoggedIn || m_gradeApplied == m_gradeShown)
        return;
    m_gradeApplied = m_gradeShown;
    m_grade->setPixmap(QPixmap(picturePath(QStringLiteral("grade_%1.png").arg(m_gradeShown))));
}

// ---- LoginPanelPort

std::string ViewWidget::idText() {
    // The text comes back as UTF-8 bytes, matching qs on the way in.
    return utf8(m_idEdit->text());
}
std::string ViewWidget::passwordText() {
    return utf8(m_pwdEdit->text());
}
void ViewWidget::setIdText(const std::string& s) {
    m_idEdit->setText(qs(s));
}
void ViewWidget::setPasswordText(const std::string& s) {
    m_pwdEdit->setText(qs(s));
}
void ViewWidget::focusIdBox() {
    m_idEdit->setFocus(Qt::OtherFocusReason);
}
void ViewWidget::focusPasswordBox() {
    m_pwdEdit->setFocus(Qt::OtherFocusReason);
}
void ViewWidget::messageBox(const std::string& s) {
    // The box is parented to the top-level window, not to this widget.
    Dialogs::information(window(), qs(s));
}

// ---- MemberLabelsPort

void ViewWidget::setMemberName(const std::string& s) {
    // Stored even before the label exists, so ensureLoggedInWidgets can replay it; the same holds
    // for the money and message texts.
    m_memberNameText = qs(s);
    if (m_memberName)
        m_memberName->setText(m_memberNameText);
}

// Unknown ids are dropped; a known one is kept in m_gradeShown and loaded now or at the next
// logged-in layout.
void ViewWidget::setGradePicture(int resourceId) {
    const int grade = gradeOfResource(resourceId);
    if (grade == 0)
        return;
    m_gradeShown = grade;
    applyGrade();
}

void ViewWidget::setMoneyLabel(const std::string& s) {
    m_moneyText = qs(s);
    if (m_money)
        m_money->setText(m_moneyText);
}
void ViewWidget::setMessageLabel(const std::string& s) {
    m_messageText = qs(s);
    if (m_message)
        m_message->setText(m_messageText);
}

// In the logged-in layout the caption sits 74 pixels left of this rect and the unit 2 pixels past
// its right edge. With x=200 and w=80, the caption spans 126..197 and the unit starts at 281.
void ViewWidget::setMoneyLabelGeometry(int x, int y, int w, int h) {
    m_moneyRect = QRect(x, y, w, h);
    relayout();
}

void ViewWidget::setMessageLabelGeometry(int x, int y, int w, int h) {
    m_messageRect = QRect(x, y, w, h);
    relayout();
}

// ---- TabButtonsPort

QPushButton* ViewWidget::tabButton(agent::TradeTab tab) const {
    // Any tab other than Selling yields the buying button.
    const_cast<ViewWidget*>(this)->ensureLoggedInWidgets();
    return tab == agent::TradeTab::Selling ? m_tabSell : m_tabBuy;
}

// The tab is kept even before the buttons exist. The trees are ensured so setCurrentWidget always
// gets a real page, and this moves the panel off the page browser.
void ViewWidget::selectTab(agent::TradeTab tab) {
    m_tabSelected = static_cast<int>(tab);
    if (m_loggedInMade) {
        m_tabSell->setChecked(tab == agent::TradeTab::Selling);
        m_tabBuy->setChecked(tab == agent::TradeTab::Buying);
    }
    ensureTradeTrees();
    m_panel->setCurrentWidget(tab == agent::TradeTab::Selling ? m_sellingTree : m_buyingTree);
}

void ViewWidget::refreshTradeTrees() {
    if (!m_sellingTree || !m_buyingTree)
        return; // nothing drawn yet; made trees draw what they hold
    m_sellingTree->update();
    m_buyingTree->update();
}

// All ten captions are stored whether or not the buttons exist, then the view is laid out again.
void ViewWidget::setTopButtonCaptions(const std::array<std::string, 10>& captions) {
    for (int i = 0; i < 10; ++i) {
        m_topCaptions[i] = qs(captions[i]);
        if (m_loggedInMade)
            m_top[i]->setText(m_topCaptions[i]);
    }
    relayout();
}

void ViewWidget::setTopButtonPressed(int index, bool pressed) {
    // An index outside 0..9 is silently ignored here, while topButton throws through at().
    if (index < 0 || index >= 10)
        return;
    m_topPressed[index] = pressed;
    if (m_loggedInMade)
        applyTopLook(index);
}

void ViewWidget::applyTopLook(int index) {
    // Index 3 pressed gives Images/top_3_pressed.png; released gives top_3_normal.png.
    m_top[index]->setIcon(lazyFileIcon(
        picturePath(QStringLiteral("top_%1_%2.png")
                        .arg(index)
                        .arg(m_topPressed[index] ? QStringLiteral("pressed") : QStringLiteral("normal")))));
}

// Goes through setTopButtonPressed so only the buttons that were pressed are redrawn.
void ViewWidget::resetTopButtons() {
    for (int i = 0; i < 10; ++i)
        if (m_topPressed[i])
            setTopButtonPressed(i, false);
}

// ---- PagePort

void ViewWidget::showLocalPage(agent::PageArea area, const std::string& filePath) {
    // Any area other than Banner loads into the panel page; only the Panel area brings the page
    // browser to the front of the stack.
    QTextBrowser* b = area == agent::PageArea::Banner ? m_banner : m_panelPage;
    b->setSource(QUrl::fromLocalFile(qs(filePath)));
    if (area == agent::PageArea::Panel)
        m_panel->setCurrentWidget(m_panelPage);
}

// For the Banner area only the path is remembered; nothing is drawn.
void ViewWidget::showSitePage(agent::PageArea area, const std::string& sitePath) {
    // The simple page view cannot fetch the site's pages; it names the page
    // until the embedded browser arrives.
    m_lastSitePage = qs(sitePath);
    if (area == agent::PageArea::Panel) {
        // The path is HTML-escaped so any characters in it show as text, not markup.
        m_panelPage->setHtml(QStringLiteral("<p align=\"center\">%1</p>").arg(m_lastSitePage.toHtmlEscaped()));
        m_panel->setCurrentWidget(m_panelPage);
    }
}

void ViewWidget::OpenPanelPage(const std::string& page, const std::string& cp949UserId, const std::string& otp) {
    (void)cp949UserId;
    (void)otp; // never shown: the one-time value identifies the login
    // Only the page path reaches the view.
    showSitePage(agent::PageArea::Panel, page);
}

// ---- ErrorDialogPort

void ViewWidget::showErrorDialog(int code, const std::string& description) {
    // Traced before the dialog is run, with the same code and text.
    trace::errorDialog(code, qs(description));
    ErrorDialog dialog(code, qs(description), m_programDir, window());
    Dialogs::exec(dialog);
}

// ---- LayoutPort

void ViewWidget::applyLayout(agent::ViewLayout layout) {
    // For the logged-in layout, widgets and trees are made before the visibility loops and
    // relayout touch them. applyGrade runs after m_layout is set, because it checks the layout.
    m_layout = layout;
    const bool start = layout == agent::ViewLayout::Start;
    const bool login = layout == agent::ViewLayout::Login;
    const bool in = layout == agent::ViewLayout::LoggedIn;
    if (in) {
        ensureLoggedInWidgets();
        ensureTradeTrees();
        applyGrade();
    }

    m_banner->setVisible(!start);
    // The panel shows in the start and logged-in layouts and is hidden behind the login boxes.
    m_panel->setVisible(start || in);
    for (QWidget* w :
         std::initializer_list<QWidget*>{m_idCaption, m_pwdCaption, m_idEdit, m_pwdEdit, m_saveId, m_loginButton})
        w->setVisible(login);
    // If the logged-in widgets were never made, there is nothing to hide.
    if (m_loggedInMade) {
        for (QWidget* w : std::initializer_list<QWidget*>{m_memberName, m_gradeCaption, m_grade, m_moneyCaption,
                                                          m_money, m_moneyUnit, m_messageCaption, m_message,
                                                          m_messageUnit, m_tabSell, m_tabBuy, m_progress})
            w->setVisible(in);
        for (QWidget* w : m_top)
            w->setVisible(in);
        for (QWidget* w : m_rec)
            w->setVisible(in);
    }
    m_status->setVisible(!start);
    // Once set, the flag stays, so the tab captions remain in every later layout.
    if (login) {
        m_tabCaptioned = true;
        if (m_loggedInMade) {
            m_tabSell->setText(QStringLiteral("판매물품"));
            m_tabBuy->setText(QStringLiteral("구매물품"));
        }
    }
    // Placed after visibility is set, for the layout now stored in m_layout.
    relayout();
    trace::layout(start ? "start" : login ? "login" : "loggedIn");
    // On the first login layout only: the id box gets focus when it is empty, otherwise the
    // password box, for example after setIdBoxText filled the id.
    if (login && !m_loginShownOnce) {
        m_loginShownOnce = true;
        if (m_idEdit->text().isEmpty())
            focusIdBox();
        else
            focusPasswordBox();
        if (onLoginLayoutShown)
            onLoginLayoutShown();
    }
}

// Only direct-child dialogs are found; a dialog parented anywhere else stays open.
void ViewWidget::closeChildDialogs() {
    // The note, complaint, detail and message dialogs register as children
    // of the view; close whichever are open.
    for (QDialog* d : findChildren<QDialog*>(QString(), Qt::FindDirectChildrenOnly))
        d->close();
}

// ---- StatusLabelPort

void ViewWidget::setTextColor(ui::Rgb c) {
    // The colour goes to WindowText, which statusColour reads back.
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::WindowText, QColor(c.r, c.g, c.b));
    m_status->setPalette(pal);
    m_status->update();
    // Only the first 64 colours are kept; later ones change the label but are not recorded.
    if (m_statusColours.size() < 64)
        m_statusColours.append(QColor(c.r, c.g, c.b));
}

QColor ViewWidget::statusColour() const {
    return m_status->palette().color(QPalette::WindowText);
}

void ViewWidget::setText(const std::string& s) {
    m_status->setText(qs(s));
    trace::status(m_status->text());
}

void ViewWidget::setWhiteBackground() {
    QPalette pal = m_status->palette();
    pal.setColor(QPalette::Window, Qt::white);
    m_status->setPalette(pal);
}

void ViewWidget::placeLabel(int left, int top, int width, int height) {
    // relayout sets the status geometry again on every resize or layout, so a rect set here lasts
    // until then.
    m_statusRect = QRect(left, top, width, height);
    m_status->setGeometry(m_statusRect);
}

void ViewWidget::clientSize(int& w, int& h) {
    w = width();
    h = height();
}

// ---- SettingsViewPort

void ViewWidget::setTopMost(bool on) {
    // Forwarded only; the view itself does not change window flags.
    if (onTopMost)
        onTopMost(on);
}

void ViewWidget::setSaveIdChecked(bool checked) {
    // setChecked emits toggled but not clicked, so onSaveIdClicked is not called from here.
    m_saveId->setChecked(checked);
}
void ViewWidget::setIdBoxText(const std::string& cp949) {
    // The id arrives CP949-encoded and is turned into UTF-8 by text::fromCp949 before becoming a
    // QString.
    m_idEdit->setText(qs(text::fromCp949(cp949)));
}
void ViewWidget::clearPasswordBox() {
    m_pwdEdit->clear();
}

void ViewWidget::rebuildHotkeyTable(const std::string& comboKey) {
    if (onHotkeyTable)
        onHotkeyTable(comboKey);
}

// ---- record buttons

void ViewWidget::setRecordButtonActive(int button, bool active) {
    // Buttons outside 0..4 are ignored. The state is kept before the widgets exist and applied
    // when they are made.
    if (button < 0 || button >= 5)
        return;
    m_recActive[button] = active;
    if (m_loggedInMade)
        applyRecordLook(button);
}

// Button 0 active gives Images/rec_start_active.png, with the pointing-hand cursor.
void ViewWidget::applyRecordLook(int button) {
    const bool active = m_recActive[button];
    QToolButton* b = m_rec[button];
    b->setIcon(lazyFileIcon(picturePath(QStringLiteral("rec_%1_%2.png")
                                            .arg(QLatin1String(kRecordNames[button]))
                                            .arg(active ? QStringLiteral("active") : QStringLiteral("inactive")))));
    // The buttons stay clickable in both looks; the cursor tells which acts.
    b->setCursor(active ? Qt::PointingHandCursor : Qt::ArrowCursor);
    b->update();
}

void ViewWidget::installTradeTrees(QWidget* selling, QWidget* buying) {
    // Which tree was current is read before any removal, because removing the current page changes
    // the stack's current widget.
    const bool sellingShown = m_sellingTree && m_panel->currentWidget() == m_sellingTree;
    const bool buyingShown = m_buyingTree && m_panel->currentWidget() == m_buyingTree;
    // A null tree or the tree already installed changes nothing. An empty slot takes the tree at a
    // fixed index; selling goes first, so it is at 1 before buying goes to 2. A filled slot is
    // replaced at the old tree's index, and the old tree is deleted later.
    auto swap = [this](QWidget*& slot, QWidget* tree, int panelIndex) {
        if (!tree || tree == slot)
            return;
        if (!slot) {
            m_panel->insertWidget(panelIndex, tree);
            slot = tree;
            return;
        }
        const int index = m_panel->indexOf(slot);
        m_panel->removeWidget(slot);
        slot->deleteLater();
        m_panel->insertWidget(index, tree);
        slot = tree;
    };
    swap(m_sellingTree, selling, 1);
    swap(m_buyingTree, buying, 2);
    // Puts back the tree that was showing, now the new one in its slot.
    if (sellingShown)
        m_panel->setCurrentWidget(m_sellingTree);
    else if (buyingShown)
        m_panel->setCurrentWidget(m_buyingTree);
}

// ---- geometry

void ViewWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void ViewWidget::relayout() {
    // The status label is placed in every layout; the other widgets are placed only for m_layout.
    const int W = width();
    const int H = height();
    // The status label follows the window: left 50, 103 pixels above the
    // bottom, as wide as the window less 56 (57 below 362 pixels).
    m_status->setGeometry(50, H - 103, W < 362 ? W - 57 : W - 56, 17);
    // The banner is 56 pixels high: at the top in the login layout and at the bottom in the
    // logged-in layout.
    const int bannerH = 56;
    switch (m_layout) {
    case agent::ViewLayout::Start:
        m_panel->setGeometry(0, 0, W, H);
        break;
    case agent::ViewLayout::Login: {
        m_banner->setGeometry(0, 0, W, bannerH);
        // The boxes are at most 200 wide, and the 70-pixel caption column plus the box is centred.
        // With W=400 and H=500: boxW=200, left=65, y=max(86,170)=170, and the rows are 32 apart.
        const int boxW = qMin(200, W - 120);
        const int left = (W - (70 + boxW)) / 2;
        int y = qMax(bannerH + 30, (H - 160) / 2);
        m_idCaption->setGeometry(left, y, 66, 24);
        m_idEdit->setGeometry(left + 70, y, boxW, 24);
        y += 32;
        m_pwdCaption->setGeometry(left, y, 66, 24);
        m_pwdEdit->setGeometry(left + 70, y, boxW, 24);
        y += 32;
        m_saveId->setGeometry(left + 70, y, boxW, 22);
        y += 30;
        m_loginButton->setGeometry(left + 70, y, boxW, 30);
        break;
    }
    case agent::ViewLayout::LoggedIn: {
        m_memberName->setGeometry(10, 6, W - 20, 18);
        m_gradeCaption->setGeometry(10, 28, 42, 14);
        m_grade->setGeometry(54, 28, 40, 14);
        m_moneyCaption->setGeometry(m_moneyRect.x() - 74, m_moneyRect.y(), 72, m_moneyRect.height());
        m_money->setGeometry(m_moneyRect);
        m_moneyUnit->setGeometry(m_moneyRect.right() + 2, m_moneyRect.y(), 14, m_moneyRect.height());
        m_messageCaption->setGeometry(m_messageRect.x() - 42, m_messageRect.y(), 40, m_messageRect.height());
        m_message->setGeometry(m_messageRect);
        m_messageUnit->setGeometry(m_messageRect.right() + 2, m_messageRect.y(), 14, m_messageRect.height());
        // Ten top buttons in two rows of five.
        const int bw = (W - 10) / 5;
        for (int i = 0; i < 10; ++i)
            m_top[i]->setGeometry(5 + (i % 5) * bw, 66 + (i / 5) * 24, bw, 22);
        // The tabs start at 116, just under the two button rows, each half of W-10 wide.
        const int tabsY = 66 + 2 * 24 + 2;
        m_tabSell->setGeometry(5, tabsY, (W - 10) / 2, 24);
        m_tabBuy->setGeometry(5 + (W - 10) / 2, tabsY, (W - 10) / 2, 24);
        // The record row sits 32 pixels above the status label. With H=500, recY=365 and the panel
        // runs from 142 with height 221, never below 40.
        const int recY = H - 103 - 32;
        const int panelY = tabsY + 26;
        m_panel->setGeometry(5, panelY, W - 10, qMax(40, recY - panelY - 2));
        for (int i = 0; i < 5; ++i)
            m_rec[i]->setGeometry(50 + i * 34, recY, 30, 30);
        // The progress bar sits 19 pixels below the status label's top and uses the same width
        // rule.
        m_progress->setGeometry(50, H - 103 + 19, W < 362 ? W - 57 : W - 56, 12);
        m_banner->setGeometry(0, H - bannerH - 8, W, bannerH);
        break;
    }
    }
}

} // namespace brimlo::gui
