// Icons made when first needed answer and draw as the icons they stand for.
#include "shell/ui/Icons.h"

#include <QApplication>
#include <QImage>
#include <QMetaEnum>
#include <QPainter>
#include <QPixmap>
#include <QStyle>

#include <gtest/gtest.h>

namespace {

QImage Drawn(const QIcon &icon, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, size, size));
    return image;
}

} // namespace

TEST(Icons, DeferredIconsAnswerAsTheStyleIcon)
{
    const QStyle::StandardPixmap kinds[] = {QStyle::SP_DirIcon, QStyle::SP_DialogSaveButton,
                                            QStyle::SP_FileDialogDetailedView, QStyle::SP_TrashIcon};
    for (const QStyle::StandardPixmap kind : kinds) {
        SCOPED_TRACE(int(kind));
        const QIcon expected = QApplication::style()->standardIcon(kind);
        // Through the image-list path (a theme name no theme has) and directly.
        for (const QIcon &icon : {StandardIcon(kind), ThemeOrStandardIcon(QStringLiteral("no-such-icon-name-xyz"),
                                                                           QString::fromLatin1(
                                                                               QMetaEnum::fromType<QStyle::StandardPixmap>()
                                                                                   .valueToKey(kind))),
                                  ThemeIconOr(QStringLiteral("no-such-icon-name-xyz"), kind)}) {
            EXPECT_EQ(icon.isNull(), expected.isNull());
            EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
            EXPECT_EQ(icon.actualSize(QSize(24, 24)), expected.actualSize(QSize(24, 24)));
            for (const int size : {16, 32})
                EXPECT_EQ(icon.pixmap(size).toImage(), expected.pixmap(size).toImage()) << size;
            EXPECT_EQ(Drawn(icon, 22), Drawn(expected, 22));
            // A copy that is changed keeps what it had and leaves the shared icon alone.
            QIcon changed = icon;
            QPixmap red(8, 8);
            red.fill(Qt::red);
            changed.addPixmap(red);
            EXPECT_TRUE(changed.availableSizes().contains(QSize(8, 8)));
            EXPECT_EQ(icon.availableSizes(), expected.availableSizes());
        }
    }
    // No theme icon and no standard icon: nothing.
    EXPECT_TRUE(ThemeOrStandardIcon(QStringLiteral("no-such-icon-name-xyz"), QString()).isNull());
    EXPECT_TRUE(ThemeIcon(QStringLiteral("no-such-icon-name-xyz")).isNull());
}

// Tab bars and headers ask whether an icon is null for their size before it is drawn: that
// answer, given before the icon is made, is the style's for every standard icon it knows.
TEST(Icons, DeferredStandardIconsAnswerNullnessBeforeTheyAreMade)
{
    const QMetaEnum kinds = QMetaEnum::fromType<QStyle::StandardPixmap>();
    int nulls = 0;
    for (int i = 0; i < kinds.keyCount(); ++i) {
        const auto kind = QStyle::StandardPixmap(kinds.value(i));
        SCOPED_TRACE(kinds.key(i));
        const bool expected = QApplication::style()->standardIcon(kind).isNull();
        nulls += expected;
        EXPECT_EQ(StandardIcon(kind).isNull(), expected);
        EXPECT_EQ(ThemeOrStandardIcon(QString(), QString::fromLatin1(kinds.key(i))).isNull(), expected);
    }
    // The style has kinds without a picture; they must answer as null too.
    EXPECT_GT(nulls, 0);
}
