# Deployment configuration that the application carries compiled in. The defaults
# point at the stand-in servers on this machine; a deployment sets its own values.
set(KELVURA_ACCOUNT_SERVER "http://127.0.0.1:8090" CACHE STRING "Base address of the account/content server")
set(KELVURA_DETECT_SERVER "http://127.0.0.1:9001" CACHE STRING "Base address of the customer/detection server")
set(KELVURA_POST_KEY "5F3C1A9E7B2D4C6E8A0F1B3D5E7C9A2B" CACHE STRING "Request key of the account/content server (32 upper-case hex digits)")
# Credentials of the outside services. The defaults are values for local runs against
# the stand-in servers, shaped like real ones; a deployment passes its own with -D.
set(KELVURA_SMS_APP_KEY "6b656c7675726" CACHE STRING "Application key of the SMS verification service (13 lower-case hex digits)")
set(KELVURA_SMS_APP_SECRET "0f3a5c7e9b1d2f4a6c8e0b2d4f6a8c0e" CACHE STRING "Application secret of the SMS verification service (32 lower-case hex digits)")
set(KELVURA_SMS_SERVICE "http://127.0.0.1:8090/sms" CACHE STRING "Address of the SMS verification service")
set(KELVURA_SHARE_APP_KEY "a1c3e5f7b9d20" CACHE STRING "Application key of the social-sharing service (13 lower-case hex digits)")
set(KELVURA_WEIBO_APP_KEY "1000000001" CACHE STRING "Sina Weibo application key (10 digits)")
set(KELVURA_WEIBO_APP_SECRET "9e8d7c6b5a4f3e2d1c0b9a8f7e6d5c4b" CACHE STRING "Sina Weibo application secret (32 lower-case hex digits)")
set(KELVURA_WEIBO_REDIRECT "http://127.0.0.1:8090/" CACHE STRING "Sina Weibo redirect address (the operator's web site as registered)")
set(KELVURA_WECHAT_APP_ID "wx0a1b2c3d4e5f6a7b" CACHE STRING "WeChat application id")
set(KELVURA_WECHAT_APP_SECRET "1a2b3c4d5e6f7a8b9c0d1e2f3a4b5c6d" CACHE STRING "WeChat application secret (32 lower-case hex digits)")
set(KELVURA_QQ_APP_ID "1000000002" CACHE STRING "QQ application id (10 digits)")
set(KELVURA_QQ_APP_KEY "KelvuraLocalQQ01" CACHE STRING "QQ application key (16 letters and digits)")
# The service hotline that the second home page's call-us overlay offers (a tel: link).
set(KELVURA_SERVICE_HOTLINE "400-000-0000" CACHE STRING "Service hotline offered by the call-us overlay")

set(KELVURA_BUNDLE_DIR "${CMAKE_BINARY_DIR}/bundle")
set(KELVURA_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(${CMAKE_SOURCE_DIR}/cmake/KelvuraConfig.h.in ${KELVURA_GENERATED_DIR}/KelvuraConfig.h @ONLY)

add_compile_options(-Wall -Wextra)
