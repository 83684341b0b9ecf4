#pragma once

#include <QByteArray>
#include <QObject>

// Byte transport of the device link: writes byte arrays and signals every received chunk unchanged.
class ZirAbsComm : public QObject
{
    Q_OBJECT
public:
    explicit ZirAbsComm(QObject *parent = nullptr);

    virtual int sendData(const QByteArray &data) = 0;

signals:
    void sigRecv(QByteArray data);
};
