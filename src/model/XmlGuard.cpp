/*
 * Measures element nesting by following child, sibling and parent links in a loop, so its own
 * stack use does not grow with the depth.
 */
#include "model/XmlGuard.h"

#include <QDomNode>

int XmlElementDepth(const QDomNode &node, int limit)
{
    int deepest = 0;
    int depth = 0;
    QDomNode n = node.firstChild();
    while (!n.isNull()) {
        if (n.isElement()) {
            // depth counts the elements between node and n, so n itself lies at depth + 1.
            deepest = qMax(deepest, depth + 1);
            if (deepest > limit)
                return deepest;
            const QDomNode child = n.firstChild();
            if (!child.isNull()) {
                ++depth;
                n = child;
                continue;
            }
        }
        // Next sibling, else up until an ancestor has one.
        while (!n.isNull() && n.nextSibling().isNull()) {
            n = n.parentNode();
            if (n == node)
                return deepest;
            --depth;
        }
        if (!n.isNull())
            n = n.nextSibling();
    }
    return deepest;
}
