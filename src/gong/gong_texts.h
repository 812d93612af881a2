// The texts of the transfer screen's message area (rows 18 to 25): the phases of an
// exchange and its results. Each set clears the area and writes its first text in
// yellow, the rest as each set says.
#pragma once

namespace gong {

void message_send_store();
void message_send_read();
void message_receive_compare();
void message_receive_read();
void message_all_ok();
void message_mismatch();
void message_taken_over();
void message_unusable();                       // an answer the melody store cannot take
void message_device_failed(const char* what);  // the port failed during the exchange

}  // namespace gong
