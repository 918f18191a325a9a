#pragma once

#include "smscentre/modem/smsmodem.h"

#include <QDeadlineTimer>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

// What a modem operation's result callback got: 1 success, 0 failure, -100 when it never came
// within timeoutMs (the event loop runs meanwhile).
inline int awaitModem(const std::function<void(SmsModem::Result)> &operation, int timeoutMs = 5000)
{
    auto result = std::make_shared<std::optional<int>>();
    operation([result](bool ok) { *result = ok ? 1 : 0; });
    QDeadlineTimer deadline(timeoutMs);
    while (!result->has_value() && !deadline.hasExpired())
        QTest::qWait(5);
    return result->value_or(-100);
}
