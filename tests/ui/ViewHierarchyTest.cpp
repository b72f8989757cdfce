/*
 * Checks that looking up widgets by class name walks the tree depth first, can include subclasses,
 * and handles a null root.
 */
#include "UiFixture.h"

#include <QLabel>
#include <QLineEdit>

TEST(ViewHierarchyTest, FindsSubviewsByClassNameDepthFirst)
{
    QWidget root;
    auto *box = new QWidget(&root);
    auto *deep = new QLabel("deep", box);
    auto *shallow = new QLabel("shallow", &root);
    new QLineEdit(&root);
    // box was created first, so its child is found before root's own label.
    EXPECT_EQ(ViewHierarchy::subviewsOfClass(&root, "QLabel"), (QList<QWidget *>{deep, shallow}));
    EXPECT_EQ(ViewHierarchy::firstSubviewOfClass(&root, "QLabel"), deep);
    // Kind-of matches subclasses; exact matching does not.
    EXPECT_EQ(ViewHierarchy::subviewsOfClass(&root, "QFrame").size(), 2);
    EXPECT_TRUE(ViewHierarchy::subviewsOfClass(&root, "QFrame", false).isEmpty());
    // box, both labels and the line edit; root itself isn't counted.
    EXPECT_EQ(ViewHierarchy::subviewsOfClass(&root, "QWidget").size(), 4);
    EXPECT_EQ(ViewHierarchy::firstSubviewOfClass(&root, "QTextEdit"), nullptr);
    EXPECT_TRUE(ViewHierarchy::subviewsOfClass(nullptr, "QLabel").isEmpty());
}
