import QtQml

// The sign-in page's prepared content, built afresh on every build of the page and handed to
// the active skin's layout (SkinSignInPage). Every member is a finished view (a Component) or
// a text, except the form key and the button spec.
QtObject {
    // The form the two fields belong to; the page validates through it.
    property var formKey: null
    // Leading in the app bar, 8 from the left.
    property Component languagePicker: null
    // The customer-support icon button; none without a configured support chat. Given its
    // tint through an `iconTint` property when it has one.
    property Component supportAction: null
    // The app logo at 66, centred (only the classic and ios layouts show it as given).
    property Component logo: null
    property string title
    property string subtitle
    property Component emailLabel: null
    property Component emailField: null
    property Component passwordLabel: null
    property Component passwordField: null
    // Remember password, "Email login" (when offered) and "Forgot Password", spaced apart.
    property Component optionsRow: null
    // A configuration failure or a notice; none: the column goes straight on.
    property Component notice: null
    // The stock primary button (the classic layout's).
    property Component stockLoginButton: null
    // SignInButtonSpec: the other six layouts draw their own button from it.
    property QtObject buttonSpec: null
    // "No account yet? " and "Register".
    property Component footer: null
}
