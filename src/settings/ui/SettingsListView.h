#pragma once
// The page's ordered lists (favourites, often-used languages and regions, pre-selected
// languages): a model over the string list itself, and a view whose items are reordered by
// dragging within the view and, where asked, removed with the right mouse button.
#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

#include <functional>

class TSettingsListModel : public QAbstractListModel
{
    Q_OBJECT
public:
    TSettingsListModel(std::function<QStringList &()> list, std::function<QString(const QString &)> caption,
                       QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QStringList &List() const { return m_list(); }
    // After the list changed behind the model, or the captions' rule changed.
    void Reload();
    void SetCaption(std::function<QString(const QString &)> caption);
    void Move(int from, int to);
    void Remove(int row);
    void Append(const QString &entry);

signals:
    // After a move or removal by the user.
    void Changed();

private:
    std::function<QStringList &()> m_list;
    std::function<QString(const QString &)> m_caption;
};

class TSettingsListView : public QListView
{
    Q_OBJECT
public:
    explicit TSettingsListView(QWidget *parent = nullptr);
    TSettingsListModel *ListModel() const { return qobject_cast<TSettingsListModel *>(model()); }
    int SelectedRow() const;
    void SelectRow(int row);
    bool RightButtonRemoves = false;

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool accepts(QDropEvent *event) const;
};
