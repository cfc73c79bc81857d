// The picture as an OpenGL texture.
#include "screen/glut/gl_picture.h"

#include <GL/gl.h>

namespace dialwise {

void GlPicture::upload(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0) return;
  if (texture_ == 0) glGenTextures(1, &texture_);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  if (image.width == width_ && image.height == height_) {
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, image.width, image.height, GL_RGB, GL_UNSIGNED_BYTE,
                    image.rgb.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image.width, image.height, 0, GL_RGB,
                 GL_UNSIGNED_BYTE, image.rgb.data());
    width_ = image.width;
    height_ = image.height;
  }
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void GlPicture::draw(int viewport_width, int viewport_height) const {
  glViewport(0, 0, viewport_width, viewport_height);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  if (texture_ == 0 || width_ <= 0) return;
  // At the picture's own size every pixel is one texel; nearest sampling keeps it
  // exact. Stretched, linear filtering blends neighbouring texels smoothly.
  const bool one_to_one = viewport_width == width_ && viewport_height == height_;
  const GLint filter = one_to_one ? GL_NEAREST : GL_LINEAR;
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_LIGHTING);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // The image's first row is its top: texture row 0 goes to the top of the window.
  glBegin(GL_QUADS);
  glTexCoord2f(0.0f, 1.0f); glVertex2f(-1.0f, -1.0f);
  glTexCoord2f(1.0f, 1.0f); glVertex2f(1.0f, -1.0f);
  glTexCoord2f(1.0f, 0.0f); glVertex2f(1.0f, 1.0f);
  glTexCoord2f(0.0f, 0.0f); glVertex2f(-1.0f, 1.0f);
  glEnd();
  glDisable(GL_TEXTURE_2D);
}

void GlPicture::release() {
  if (texture_ != 0) glDeleteTextures(1, &texture_);
  forget();
}

}  // namespace dialwise
