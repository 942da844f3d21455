#pragma once

#include <string_view>

namespace sim {

enum class MessageIcon { None, Critical, Question };

// What a run needs from the main window, and nothing more. The window implements it;
// tests and the headless tools use substitutes.
class RunWindow {
public:
    virtual ~RunWindow() = default;

    virtual int DiscretValue() = 0;        // position of sldDiscret
    virtual char DecimalSeparator() = 0;   // of the user's locale, for the result texts
    virtual void SetResultText(int index, std::string_view text) = 0;  // Text1(index)
    virtual void GrafDraw(bool IsGraf, double XforDraw, double YforDraw) = 0;
    virtual void SetStartCaption(std::string_view caption) = 0;
    virtual void SetStartEnabled(bool enabled) = 0;
    virtual void SetStopEnabled(bool enabled) = 0;
    virtual void ShowMessage(std::string_view text, std::string_view title, MessageIcon icon) = 0;
    // Processes all pending window events; false once the window has been unloaded.
    virtual bool ProcessEvents() = 0;
    virtual void Unload() = 0;
};

}  // namespace sim
